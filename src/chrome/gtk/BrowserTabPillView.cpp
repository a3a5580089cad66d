/*
 * Draws one tab as a pill: a select button holding a row (icon slot, ellipsized title, clear box),
 * plus a close button. Both buttons are parented straight to the widget and laid out and drawn by
 * its own vfuncs. Changes the tab publishes, and palette changes, go through refresh, which sets
 * the text, tooltips and icon kind, then calls applyMotion to put the current TabPillMotion look
 * on the parts. Selection and hover go to the motion; followMotion starts the ticker, whose
 * callback advances the motion and applies it each frame until it stops. The pill measures exactly
 * width_ wide and lays the close button over the row's trailing end.
 */
#include "chrome/gtk/BrowserTabPillView.h"

#include <algorithm>

#include "chrome/TabStripLayout.h"
#include "chrome/gtk/PillDrawing.h"

namespace tamberlyne::chrome::gtk {

using design::Color;

// The 16 x 16 site icon, or the placeholder while there is none.
class PillIcon : public Gtk::Widget {
 public:
  // The drawing below works in these fixed 16 x 16 coordinates.
  PillIcon() { set_size_request(16, 16); }

  // A null texture makes the next snapshot draw the placeholder gradient instead.
  void setTexture(Glib::RefPtr<Gdk::Texture> texture) {
    texture_ = std::move(texture);
    queue_draw();
  }
  void setLook(Color outline, Color placeholderStart, Color placeholderEnd, double scale) {
    // applyMotion calls this on every frame of a motion, so an unchanged look returns without
    // queuing a redraw.
    if (outline_ == outline && placeholderStart_ == placeholderStart && placeholderEnd_ == placeholderEnd &&
        scale_ == scale)
      return;
    outline_ = outline;
    placeholderStart_ = placeholderStart;
    placeholderEnd_ = placeholderEnd;
    scale_ = scale;
    queue_draw();
  }
  const Glib::RefPtr<Gdk::Texture>& texture() const { return texture_; }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    GtkSnapshot* s = snapshot->gobj();
    gtk_snapshot_save(s);
    // The icon grows and shrinks about its centre; the clip and the border are drawn inside this
    // save, so they scale with it.
    scaleAboutCentre(s, 16, 16, scale_);
    const GskRoundedRect clip = roundedRect(0, 0, 16, 16, 3.5f);
    gtk_snapshot_push_rounded_clip(s, &clip);
    if (texture_) {
      const double w = texture_->get_width(), h = texture_->get_height();
      // The texture fits inside the square, keeping its aspect ratio and centred: a 32 x 16
      // texture gives fit = min(0.5, 1) = 0.5, drawn 16 x 8 at (0, 4). The max with 1 keeps a
      // zero-sized texture from dividing by zero.
      const double fit = std::min(16.0 / std::max(w, 1.0), 16.0 / std::max(h, 1.0));
      graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>((16 - w * fit) / 2),
                                                  static_cast<float>((16 - h * fit) / 2), static_cast<float>(w * fit),
                                                  static_cast<float>(h * fit));
      gtk_snapshot_append_texture(s, texture_->gobj(), &bounds);
    } else {
      // From the top-leading corner to the bottom-trailing one.
      const float leading = get_direction() == Gtk::TextDirection::RTL ? 16 : 0;
      graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, 16, 16);
      // Right to left, the gradient runs from (16, 0) to (0, 16).
      graphene_point_t start = GRAPHENE_POINT_INIT(leading, 0), end = GRAPHENE_POINT_INIT(16 - leading, 16);
      const GskColorStop stops[] = {{0, toRGBA(placeholderStart_)}, {1, toRGBA(placeholderEnd_)}};
      gtk_snapshot_append_linear_gradient(s, &bounds, &start, &end, stops, 2);
    }
    // The clip ends here, so the outline below is drawn on the same rounded rectangle but outside
    // the clip.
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
  // 1 draws at natural size.
  double scale_ = 1;
};

// The close button's face: an "x" on a round background.
class PillCloseGlyph : public Gtk::Widget {
 public:
  PillCloseGlyph() { set_size_request(16, 16); }
  void setLook(Color symbol, Color background, double scale) {
    if (symbol_ == symbol && background_ == background && scale_ == scale) return;
    symbol_ = symbol;
    background_ = background;
    scale_ = scale;
    queue_draw();
  }
  double scale() const { return scale_; }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    drawCloseGlyph(snapshot->gobj(), symbol_, background_, scale_);
  }

 private:
  Color symbol_, background_;
  double scale_ = 1;
};

BrowserTabPillView::BrowserTabPillView(const std::shared_ptr<browser::TabModel>& tab, ThemeSource theme,
                                       std::function<void()> onSelect, std::function<void()> onClose)
    : tab_(tab), theme_(std::move(theme)), onSelect_(std::move(onSelect)), onClose_(std::move(onClose)),
      icon_(Gtk::make_managed<PillIcon>()), closeGlyph_(Gtk::make_managed<PillCloseGlyph>()),
      ticker_(*this, [this](double seconds) {
        // The motion advances by the elapsed seconds and its look is applied at once; the returned
        // flag tells the ticker whether another frame is wanted.
        const bool moving = motion_.advance(seconds);
        applyMotion();
        return moving;
      }) {
  add_css_class("tb-tab-pill");
  // Drawing that reaches outside the allocation is not cut off by the pill itself.
  set_overflow(Gtk::Overflow::VISIBLE);
  set_valign(Gtk::Align::CENTER);

  iconSlot_.set_size_request(16, 16);
  iconSlot_.set_valign(Gtk::Align::CENTER);
  // The spinner frame and the icon share one slot; refresh makes exactly one of them visible.
  iconSlot_.append(spinnerFrame_);
  iconSlot_.append(*icon_);
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0);
  title_.set_hexpand(true);
  title_.add_css_class("tb-tab-pill-title");
  // The same size as the close glyph. This box keeps the title's ellipsis clear of the close
  // button that size_allocate_vfunc places over the row.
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
  // Clicking does not take keyboard focus from where it is.
  select_.set_focus_on_click(false);
  select_.signal_clicked().connect([this] {
    if (onSelect_) onSelect_();
  });
  // The pill is a plain widget, so it parents its parts by hand; they must be unparented before it
  // is freed.
  select_.set_parent(*this);

  close_.add_css_class("tb-plain-button");
  close_.set_child(*closeGlyph_);
  close_.set_halign(Gtk::Align::END);
  close_.set_valign(Gtk::Align::CENTER);
  close_.set_margin_end(12);
  close_.set_focus_on_click(false);
  // The close button shows only a glyph, so it gets a fixed accessible label.
  gtk_accessible_update_property(GTK_ACCESSIBLE(close_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Close Tab", -1);
  close_.signal_clicked().connect([this] {
    if (onClose_) onClose_();
  });
  close_.set_parent(*this);
  // The strip's row lets go of a pill from GTK's side: its parts leave it while it is torn down, before it is freed.
  signal_destroy().connect([this] {
    // The destructor unparents again; GTK returns at once from unparent for a widget without a
    // parent, so the second call does nothing.
    close_.unparent();
    select_.unparent();
  });

  // Pointer enter and leave drive the hover motion.
  motionController_ = Gtk::EventControllerMotion::create();
  motionController_->signal_enter().connect([this](double, double) { setHovering(true); });
  motionController_->signal_leave().connect([this] { setHovering(false); });
  add_controller(motionController_);

  // Every observed property funnels into a full refresh; the new value itself is ignored.
  auto redraw = [this](const auto&) { refresh(); };
  // The connections live in tabConnections_, a member of the pill.
  tabConnections_.emplace_back(tab->title.observe(redraw));
  tabConnections_.emplace_back(tab->isLoading.observe(redraw));
  tabConnections_.emplace_back(tab->favicon.observe(redraw));
  tabConnections_.emplace_back(tab->navigationFailure.observe(redraw));
  tabConnections_.emplace_back(tab->addressText.observe(redraw));
  // Shows the tab's state as it is when the pill is made.
  refresh();
}

BrowserTabPillView::~BrowserTabPillView() {
  close_.unparent();
  select_.unparent();
}

void BrowserTabPillView::setSelected(bool isSelected) {
  // syncSelection calls this on every pill at each change, so an unchanged state must not disturb
  // a motion under way.
  if (motion_.isSelected() == isSelected) return;
  // When the ticker does not animate, the motion takes the new state at once.
  motion_.setSelected(isSelected, ticker_.animates());
  followMotion();
}

void BrowserTabPillView::setHovering(bool isHovering) {
  if (motion_.isHovering() == isHovering) return;
  motion_.setHovering(isHovering, ticker_.animates());
  followMotion();
}

void BrowserTabPillView::setWidth(double width) {
  if (width_ == width) return;
  width_ = width;
  motion_.setWidth(width);
  // measure_vfunc reports width_, so the new width needs a new layout.
  queue_resize();
  refresh();
}

void BrowserTabPillView::setShowCloseButton(bool show) {
  // No early return: refresh always re-reads whether the clear box shows.
  motion_.setShowCloseButton(show);
  refresh();
}

void BrowserTabPillView::followMotion() {
  // With nothing moving, the refresh below applies the end state directly.
  if (motion_.isMoving()) ticker_.start();
  // The drawing order of the strip follows the state the pill is heading for.
  if (auto* parent = get_parent()) parent->queue_draw();
  refresh();
}

Glib::RefPtr<Gdk::Texture> BrowserTabPillView::shownFavicon() const { return icon_->texture(); }

// The palette is read at every call, so a new theme shows on the next draw.
TabPillLook BrowserTabPillView::look() const { return motion_.look(theme_()); }

void BrowserTabPillView::refresh() {
  // The tab is held weakly; once it is gone the title is empty and the placeholder shows.
  const auto tab = tab_.lock();
  const auto& theme = theme_();

  const std::string title = tab ? tab->displayTitle() : std::string();
  title_.set_text(title);
  title_.set_visible(TabPillLayout::showsTitle(width_));
  // The title's colour is the palette's; how strongly it shows moves with the look (applyMotion). New attributes
  // make the label lay out again, so only a new palette colour sets them.
  const Color textPrimary = theme.textPrimary();
  // titleColor_ starts empty, so the first refresh always sets the attributes.
  if (titleColor_ != textPrimary) {
    titleColor_ = textPrimary;
    Pango::AttrList attributes;
    // Pango takes 16-bit channels: 1.0 becomes 65535, 0.5 becomes 32767 after truncation.
    auto color = Pango::Attribute::create_attr_foreground(static_cast<guint16>(textPrimary.red * 65535),
                                                          static_cast<guint16>(textPrimary.green * 65535),
                                                          static_cast<guint16>(textPrimary.blue * 65535));
    attributes.insert(color);
    auto alpha = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(textPrimary.alpha * 65535));
    attributes.insert(alpha);
    title_.set_attributes(attributes);
  }
  // The whole pill, close button included, shows the title as its tooltip.
  set_tooltip_text(title);
  select_.set_tooltip_text(title);
  close_.set_tooltip_text(title);
  gtk_accessible_update_property(GTK_ACCESSIBLE(select_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);

  const bool loading = tab && tab->isLoading.get();
  const auto favicon = tab ? tab->displayFavicon() : nullptr;
  Glib::RefPtr<Gdk::Texture> texture;
  // While loading, the favicon is not decoded; empty bytes give the placeholder without a decode.
  if (!loading && favicon && !favicon->empty()) texture = textureOf(favicon);
  iconKind_ = loading ? IconKind::spinner : texture ? IconKind::favicon : IconKind::placeholder;
  spinnerFrame_.set_visible(loading);
  spinner_.setSpinning(loading);
  icon_->set_visible(!loading);
  // Null for the spinner or the placeholder, which is what shownFavicon then returns.
  icon_->setTexture(texture);

  // The clear box keeps the title off the close button while the button is meant to show.
  closeSpace_.set_visible(motion_.showsCloseButton());
  // applyMotion runs last because it reads the iconKind_ set above.
  applyMotion();
}

Glib::RefPtr<Gdk::Texture> BrowserTabPillView::textureOf(const std::shared_ptr<const browser::PngBytes>& favicon) {
  // A tab publishes a new icon as new bytes: the same bytes decode to the same picture, so they decode once.
  if (favicon == decodedFavicon_) return faviconTexture_;
  decodedFavicon_ = favicon;
  // Cleared first, so a failed decode returns null rather than the previous icon.
  faviconTexture_.reset();
  try {
    faviconTexture_ = Gdk::Texture::create_from_bytes(Glib::Bytes::create(favicon->data(), favicon->size()));
  } catch (const Glib::Error&) {
    // An icon that does not decode shows the placeholder.
  }
  return faviconTexture_;
}

void BrowserTabPillView::applyMotion() {
  const TabPillLook l = look();
  const auto& theme = theme_();
  const Color textPrimary = theme.textPrimary();
  // The attributes already carry textPrimary's alpha, so the opacity is the ratio: alpha 0.8 with
  // a look alpha of 0.4 gives opacity 0.5, shown at 0.4. A zero alpha gives 0 instead of dividing
  // by zero.
  title_.set_opacity(textPrimary.alpha > 0 ? std::clamp(l.title.alpha / textPrimary.alpha, 0.0, 1.0) : 0);

  const Color stroke = theme.strokeControl();
  const bool favicon = iconKind_ == IconKind::favicon;
  // Only a real favicon takes the look's icon scale; the placeholder's outline is stronger, at 0.3
  // against 0.2.
  icon_->setLook(stroke.withOpacity(favicon ? 0.2 : 0.3), stroke.withOpacity(0.5), stroke.withOpacity(0.3),
                 favicon ? l.iconScale : 1);
  spinnerFrame_.setScale(l.spinnerScale);

  // The close button stays while it fades out, but takes no clicks once it is going.
  const double presence = std::clamp(motion_.closePresence(), 0.0, 1.0);
  close_.set_visible(motion_.showsCloseButton() || presence > 0);
  close_.set_can_target(motion_.showsCloseButton());
  close_.set_opacity(presence);
  // The glyph's scale combines the look's close scale with the button's entrance scale.
  closeGlyph_->setLook(l.closeSymbol, l.closeBackground, l.closeScale * motion_.closeEntranceScale());
  queue_draw();
}

Gtk::SizeRequestMode BrowserTabPillView::get_request_mode_vfunc() const {
  // The height never depends on the width.
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void BrowserTabPillView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                       int& minimumBaseline, int& naturalBaseline) const {
  // -1 reports no baseline.
  minimumBaseline = naturalBaseline = -1;
  int selectMinimum = 0, selectNatural = 0, closeMinimum = 0, closeNatural = 0, ignored = 0;
  select_.measure(orientation, -1, selectMinimum, selectNatural, ignored, ignored);
  // A hidden close button adds nothing to the content size.
  if (close_.get_visible()) close_.measure(orientation, -1, closeMinimum, closeNatural, ignored, ignored);
  const int content = std::max(selectMinimum, closeMinimum);
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // The width the strip gives, never the title's own: a long title is cut short, a short one leaves space.
    natural = static_cast<int>(width_);
    // Minimum stays at or below natural: a width_ of 60 with content of 90 gives minimum 60.
    minimum = std::min(content, natural);
  } else {
    // The height is at least the layout's pill height, taller only if the content needs it.
    minimum = natural = std::max(content, static_cast<int>(TabPillLayout::kHeight));
  }
}

void BrowserTabPillView::size_allocate_vfunc(int width, int height, int baseline) {
  // The select button covers the whole pill; the close button sits over it as a sibling.
  select_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  if (!close_.get_visible()) return;
  int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0, ignored = 0;
  close_.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, naturalWidth, ignored, ignored);
  close_.measure(Gtk::Orientation::VERTICAL, -1, minimumHeight, naturalHeight, ignored, ignored);
  // The button never gets more than the pill's own allocation.
  const int w = std::min(naturalWidth, width), h = std::min(naturalHeight, height);
  // At the trailing end (the left, right to left), centred vertically: its trailing margin puts it over the clear
  // box of the row, which mirrors with the row.
  const int x = get_direction() == Gtk::TextDirection::RTL ? 0 : width - w;
  // Centred by integer division: a height of 40 with h 25 puts it at y 7.
  close_.size_allocate(Gtk::Allocation(x, (height - h) / 2, w, h), -1);
}

void BrowserTabPillView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const TabPillLook l = look();
  GtkSnapshot* s = snapshot->gobj();
  const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
  gtk_snapshot_save(s);
  // The body and the select button scale about the pill's centre.
  scaleAboutCentre(s, w, h, l.bodyScale);
  // The body's gradients run from its leading edge: right to left it is drawn mirrored.
  if (get_direction() == Gtk::TextDirection::RTL) {
    gtk_snapshot_save(s);
    graphene_point_t trailing = GRAPHENE_POINT_INIT(w, 0);
    gtk_snapshot_translate(s, &trailing);
    // Translating by w and then flipping x maps each x to w - x.
    gtk_snapshot_scale(s, -1, 1);
    drawPillBody(s, l, theme_(), w, h);
    gtk_snapshot_restore(s);
  } else {
    drawPillBody(s, l, theme_(), w, h);
  }
  // Drawn inside the scaled save, so the row scales with the body.
  snapshot_child(select_, snapshot);
  gtk_snapshot_restore(s);
  // Drawn after the restore, so the close button is not scaled with the body; it carries its own
  // close scale.
  if (close_.get_visible()) snapshot_child(close_, snapshot);
}

}  // namespace tamberlyne::chrome::gtk
