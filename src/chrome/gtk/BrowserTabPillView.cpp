#include "chrome/gtk/BrowserTabPillView.h"

#include "chrome/TabStripLayout.h"
#include "chrome/gtk/PillDrawing.h"

namespace tamberlyne::chrome::gtk {

using design::Color;

// The 16 x 16 site icon, or the placeholder while there is none.
class PillIcon : public Gtk::Widget {
 public:
  PillIcon() { set_size_request(16, 16); }

  void setTexture(Glib::RefPtr<Gdk::Texture> texture) {
    texture_ = std::move(texture);
    queue_draw();
  }
  void setLook(Color outline, Color placeholderStart, Color placeholderEnd, double scale) {
    outline_ = outline;
    placeholderStart_ = placeholderStart;
    placeholderEnd_ = placeholderEnd;
    scale_ = scale;
    queue_draw();
  }
  bool hasTexture() const { return static_cast<bool>(texture_); }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    GtkSnapshot* s = snapshot->gobj();
    gtk_snapshot_save(s);
    graphene_point_t centre = GRAPHENE_POINT_INIT(8, 8);
    gtk_snapshot_translate(s, &centre);
    gtk_snapshot_scale(s, static_cast<float>(scale_), static_cast<float>(scale_));
    graphene_point_t back = GRAPHENE_POINT_INIT(-8, -8);
    gtk_snapshot_translate(s, &back);
    const GskRoundedRect clip = roundedRect(0, 0, 16, 16, 3.5f);
    gtk_snapshot_push_rounded_clip(s, &clip);
    if (texture_) {
      const double w = texture_->get_width(), h = texture_->get_height();
      const double fit = std::min(16.0 / std::max(w, 1.0), 16.0 / std::max(h, 1.0));
      graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>((16 - w * fit) / 2),
                                                  static_cast<float>((16 - h * fit) / 2), static_cast<float>(w * fit),
                                                  static_cast<float>(h * fit));
      gtk_snapshot_append_texture(s, texture_->gobj(), &bounds);
    } else {
      graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, 16, 16);
      graphene_point_t start = GRAPHENE_POINT_INIT(0, 0), end = GRAPHENE_POINT_INIT(16, 16);
      const GskColorStop stops[] = {{0, toRGBA(placeholderStart_)}, {1, toRGBA(placeholderEnd_)}};
      gtk_snapshot_append_linear_gradient(s, &bounds, &start, &end, stops, 2);
    }
    gtk_snapshot_pop(s);
    const float widths[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const GdkRGBA outline = toRGBA(outline_);
    const GdkRGBA colors[4] = {outline, outline, outline, outline};
    gtk_snapshot_append_border(s, &clip, widths, colors);
    gtk_snapshot_restore(s);
  }

 private:
  Glib::RefPtr<Gdk::Texture> texture_;
  Color outline_, placeholderStart_, placeholderEnd_;
  double scale_ = 1;
};

// The close button's face: an "x" on a round background.
class PillCloseGlyph : public Gtk::Widget {
 public:
  PillCloseGlyph() { set_size_request(16, 16); }
  void setLook(Color symbol, Color background, double scale) {
    symbol_ = symbol;
    background_ = background;
    scale_ = scale;
    queue_draw();
  }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(-2, -2, 20, 20);
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
    cairo_translate(cr, 8, 8);
    cairo_scale(cr, scale_, scale_);
    cairo_arc(cr, 0, 0, 8, 0, 2 * M_PI);
    setSource(cr, background_);
    cairo_fill(cr);
    setSource(cr, symbol_);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -2.75, -2.75);
    cairo_line_to(cr, 2.75, 2.75);
    cairo_move_to(cr, 2.75, -2.75);
    cairo_line_to(cr, -2.75, 2.75);
    cairo_stroke(cr);
    cairo_destroy(cr);
  }

 private:
  Color symbol_, background_;
  double scale_ = 1;
};

BrowserTabPillView::BrowserTabPillView(const std::shared_ptr<browser::TabModel>& tab, ThemeSource theme,
                                       std::function<void()> onSelect, std::function<void()> onClose)
    : tab_(tab), theme_(std::move(theme)), onSelect_(std::move(onSelect)), onClose_(std::move(onClose)),
      icon_(Gtk::make_managed<PillIcon>()), closeGlyph_(Gtk::make_managed<PillCloseGlyph>()) {
  add_css_class("tb-tab-pill");
  set_overflow(Gtk::Overflow::VISIBLE);
  set_valign(Gtk::Align::CENTER);

  iconSlot_.set_size_request(16, 16);
  iconSlot_.set_valign(Gtk::Align::CENTER);
  iconSlot_.append(spinner_);
  iconSlot_.append(*icon_);
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0);
  title_.set_hexpand(true);
  title_.add_css_class("tb-tab-pill-title");
  closeSpace_.set_size_request(16, 16);
  row_.set_margin_start(12);
  row_.set_margin_end(12);
  row_.set_margin_top(8);
  row_.set_margin_bottom(8);
  row_.append(iconSlot_);
  row_.append(title_);
  row_.append(closeSpace_);

  select_.add_css_class("tb-plain-button");
  select_.set_child(row_);
  select_.set_focus_on_click(false);
  select_.signal_clicked().connect([this] {
    if (onSelect_) onSelect_();
  });
  set_child(select_);

  close_.add_css_class("tb-plain-button");
  close_.set_child(*closeGlyph_);
  close_.set_halign(Gtk::Align::END);
  close_.set_valign(Gtk::Align::CENTER);
  close_.set_margin_end(12);
  close_.set_focus_on_click(false);
  close_.set_tooltip_text("Close Tab");
  gtk_accessible_update_property(GTK_ACCESSIBLE(close_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Close Tab", -1);
  close_.signal_clicked().connect([this] {
    if (onClose_) onClose_();
  });
  add_overlay(close_);

  motion_ = Gtk::EventControllerMotion::create();
  motion_->signal_enter().connect([this](double, double) { setHovering(true); });
  motion_->signal_leave().connect([this] { setHovering(false); });
  add_controller(motion_);

  auto redraw = [this](const auto&) { refresh(); };
  tabConnections_.emplace_back(tab->title.observe(redraw));
  tabConnections_.emplace_back(tab->isLoading.observe(redraw));
  tabConnections_.emplace_back(tab->favicon.observe(redraw));
  tabConnections_.emplace_back(tab->navigationFailure.observe(redraw));
  tabConnections_.emplace_back(tab->addressText.observe(redraw));
  set_size_request(static_cast<int>(width_), static_cast<int>(TabPillLayout::kHeight));
  refresh();
}

BrowserTabPillView::~BrowserTabPillView() = default;

void BrowserTabPillView::setSelected(bool isSelected) {
  if (isSelected_ == isSelected) return;
  isSelected_ = isSelected;
  refresh();
}

void BrowserTabPillView::setWidth(double width) {
  if (width_ == width) return;
  width_ = width;
  set_size_request(static_cast<int>(width_), static_cast<int>(TabPillLayout::kHeight));
  refresh();
}

void BrowserTabPillView::setShowCloseButton(bool show) {
  showCloseButton_ = show;
  refresh();
}

void BrowserTabPillView::setHovering(bool isHovering) {
  if (isHovering_ == isHovering) return;
  isHovering_ = isHovering;
  refresh();
}

bool BrowserTabPillView::showsCloseButton() const {
  return TabPillLayout::showsCloseButton(showCloseButton_, width_, isSelected_, isHovering_);
}

TabPillLook BrowserTabPillView::look() const { return TabPillLook::make(theme_(), isSelected_, isHovering_); }

void BrowserTabPillView::refresh() {
  const auto tab = tab_.lock();
  const TabPillLook l = look();
  const auto& theme = theme_();

  const std::string title = tab ? tab->displayTitle() : std::string();
  title_.set_text(title);
  title_.set_visible(TabPillLayout::showsTitle(width_));
  // New attributes make the label lay out again (and the strip with it), so only a new colour sets them.
  if (titleColor_ != l.title) {
    titleColor_ = l.title;
    Pango::AttrList attributes;
    auto color = Pango::Attribute::create_attr_foreground(static_cast<guint16>(l.title.red * 65535),
                                                          static_cast<guint16>(l.title.green * 65535),
                                                          static_cast<guint16>(l.title.blue * 65535));
    attributes.insert(color);
    auto alpha = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(l.title.alpha * 65535));
    attributes.insert(alpha);
    title_.set_attributes(attributes);
  }
  set_tooltip_text(title);
  select_.set_tooltip_text(title);
  gtk_accessible_update_property(GTK_ACCESSIBLE(select_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);

  const bool loading = tab && tab->isLoading.get();
  const auto favicon = tab ? tab->displayFavicon() : nullptr;
  Glib::RefPtr<Gdk::Texture> texture;
  if (!loading && favicon && !favicon->empty()) {
    try {
      auto bytes = Glib::Bytes::create(favicon->data(), favicon->size());
      texture = Gdk::Texture::create_from_bytes(bytes);
    } catch (const Glib::Error&) {
      texture.reset();  // an icon that does not decode shows the placeholder
    }
  }
  iconKind_ = loading ? IconKind::spinner : texture ? IconKind::favicon : IconKind::placeholder;
  spinner_.set_visible(loading);
  spinner_.setSpinning(loading);
  icon_->set_visible(!loading);
  icon_->setTexture(texture);
  const Color stroke = theme.strokeControl();
  icon_->setLook(stroke.withOpacity(texture ? 0.2 : 0.3), stroke.withOpacity(0.5), stroke.withOpacity(0.3),
                 texture ? l.iconScale : 1);

  const bool showsClose = showsCloseButton();
  close_.set_visible(showsClose);
  closeSpace_.set_visible(showsClose);
  closeGlyph_->setLook(l.closeSymbol, l.closeBackground, l.closeScale);
  queue_draw();
}

void BrowserTabPillView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const TabPillLook l = look();
  const auto& theme = theme_();
  GtkSnapshot* s = snapshot->gobj();
  const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());

  gtk_snapshot_save(s);
  if (l.bodyScale != 1) {
    graphene_point_t centre = GRAPHENE_POINT_INIT(w / 2, h / 2);
    gtk_snapshot_translate(s, &centre);
    gtk_snapshot_scale(s, static_cast<float>(l.bodyScale), static_cast<float>(l.bodyScale));
    graphene_point_t back = GRAPHENE_POINT_INIT(-w / 2, -h / 2);
    gtk_snapshot_translate(s, &back);
  }
  const GskRoundedRect body = roundedRect(0, 0, w, h, static_cast<float>(TabPillLayout::kCornerRadius));
  const GdkRGBA shadow = toRGBA(l.shadow);
  gtk_snapshot_append_outset_shadow(s, &body, &shadow, 0, static_cast<float>(l.shadowOffsetY), 0,
                                    static_cast<float>(l.shadowBlur));
  gtk_snapshot_push_rounded_clip(s, &body);
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, w, h);
  const GdkRGBA background = toRGBA(l.background);
  gtk_snapshot_append_color(s, &background, &bounds);
  if (l.sheenTop && l.sheenBottom) {
    graphene_point_t top = GRAPHENE_POINT_INIT(0, 0), bottom = GRAPHENE_POINT_INIT(0, h);
    const GskColorStop stops[] = {{0, toRGBA(*l.sheenTop)}, {1, toRGBA(*l.sheenBottom)}};
    gtk_snapshot_append_linear_gradient(s, &bounds, &top, &bottom, stops, 2);
  }
  // The outline is stroked on the edge; the clip keeps its inner half.
  cairo_t* cr = gtk_snapshot_append_cairo(s, &bounds);
  pathRoundedRect(cr, 0, 0, w, h, TabPillLayout::kCornerRadius);
  cairo_pattern_t* border = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgba(border, 0, l.borderStart.red, l.borderStart.green, l.borderStart.blue,
                                    l.borderStart.alpha);
  cairo_pattern_add_color_stop_rgba(border, 0.5, l.borderMiddle.red, l.borderMiddle.green, l.borderMiddle.blue,
                                    l.borderMiddle.alpha);
  cairo_pattern_add_color_stop_rgba(border, 1, l.borderEnd.red, l.borderEnd.green, l.borderEnd.blue,
                                    l.borderEnd.alpha);
  cairo_set_source(cr, border);
  cairo_set_line_width(cr, l.borderWidth);
  cairo_stroke(cr);
  cairo_pattern_destroy(border);
  if (l.drawsGlowAndSelectionBar) {
    const Color glowEdge = theme.accent().withOpacity(0.2 * 0.6), glowMiddle = theme.accent().withOpacity(0.05 * 0.6);
    cairo_pattern_t* glow = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(glow, 0, glowEdge.red, glowEdge.green, glowEdge.blue, glowEdge.alpha);
    cairo_pattern_add_color_stop_rgba(glow, 0.5, glowMiddle.red, glowMiddle.green, glowMiddle.blue, glowMiddle.alpha);
    cairo_pattern_add_color_stop_rgba(glow, 1, glowEdge.red, glowEdge.green, glowEdge.blue, glowEdge.alpha);
    pathRoundedRect(cr, 1, 1, w - 2, h - 2, TabPillLayout::kCornerRadius - 1);
    cairo_set_source(cr, glow);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_pattern_destroy(glow);

    const Color start = TabPillLook::selectionBarStart(theme), end = TabPillLook::selectionBarEnd(theme);
    cairo_pattern_t* bar = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(bar, 0, start.red, start.green, start.blue, start.alpha);
    cairo_pattern_add_color_stop_rgba(bar, 1, end.red, end.green, end.blue, end.alpha);
    pathRoundedRect(cr, 0, h - 3, w, 3, 1.5);
    cairo_set_source(cr, bar);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
  }
  cairo_destroy(cr);
  gtk_snapshot_pop(s);
  gtk_snapshot_restore(s);
  Gtk::Overlay::snapshot_vfunc(snapshot);
}

}  // namespace tamberlyne::chrome::gtk
