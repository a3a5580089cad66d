#include "chrome/gtk/PillDrawing.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome::gtk {

using design::Color;

namespace {

// The glow's blur, as the toolkit's blur takes it (twice the Gaussian's standard deviation, as a CSS blur radius).
constexpr float kGlowBlurRadius = 3;

// A rounded rectangle path (for strokes and gradient fills, which snapshot nodes cannot do diagonally).
void pathRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                     double radius) {
  const double r = std::max(0.0, std::min({radius, width / 2, height / 2}));
  cr->begin_new_sub_path();
  cr->arc(x + width - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + width - r, y + height - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + height - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Color& color) {
  cr->set_source_rgba(color.red, color.green, color.blue, color.alpha);
}

// A linear gradient from (x0, y0) to (x1, y1) through evenly spaced colours.
Cairo::RefPtr<Cairo::LinearGradient> gradient(double x0, double y0, double x1, double y1,
                                              std::initializer_list<Color> colors) {
  auto pattern = Cairo::LinearGradient::create(x0, y0, x1, y1);
  const double last = static_cast<double>(colors.size() - 1);
  double index = 0;
  for (const Color& c : colors) pattern->add_color_stop_rgba(index++ / last, c.red, c.green, c.blue, c.alpha);
  return pattern;
}

}  // namespace

GdkRGBA toRGBA(const Color& color) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          static_cast<float>(color.alpha)};
}

GskRoundedRect roundedRect(float x, float y, float width, float height, float radius) {
  GskRoundedRect rect;
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(x, y, width, height);
  const float r = std::min({radius, width / 2, height / 2});
  gsk_rounded_rect_init_from_rect(&rect, &bounds, std::max(r, 0.0f));
  return rect;
}

void scaleAboutCentre(GtkSnapshot* snapshot, float width, float height, double scale) {
  if (scale == 1) return;
  graphene_point_t centre = GRAPHENE_POINT_INIT(width / 2, height / 2);
  gtk_snapshot_translate(snapshot, &centre);
  gtk_snapshot_scale(snapshot, static_cast<float>(scale), static_cast<float>(scale));
  graphene_point_t back = GRAPHENE_POINT_INIT(-width / 2, -height / 2);
  gtk_snapshot_translate(snapshot, &back);
}

Cairo::RefPtr<Cairo::Context> appendCairo(GtkSnapshot* snapshot, const graphene_rect_t& bounds) {
  // The snapshot hands over a new reference; the holder releases it.
  return Cairo::make_refptr_for_instance(new Cairo::Context(gtk_snapshot_append_cairo(snapshot, &bounds), true));
}

void drawPillBody(GtkSnapshot* s, const TabPillLook& look, const design::AppTheme& theme, float w, float h) {
  const GskRoundedRect body = roundedRect(0, 0, w, h, static_cast<float>(TabPillLayout::kCornerRadius));
  const GdkRGBA shadow = toRGBA(look.shadow);
  gtk_snapshot_append_outset_shadow(s, &body, &shadow, 0, static_cast<float>(look.shadowOffsetY), 0,
                                    static_cast<float>(look.shadowBlur));
  gtk_snapshot_push_rounded_clip(s, &body);
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, w, h);
  const GdkRGBA background = toRGBA(look.background);
  gtk_snapshot_append_color(s, &background, &bounds);
  if (look.sheenTop && look.sheenBottom) {
    graphene_point_t top = GRAPHENE_POINT_INIT(0, 0), bottom = GRAPHENE_POINT_INIT(0, h);
    const GskColorStop stops[] = {{0, toRGBA(*look.sheenTop)}, {1, toRGBA(*look.sheenBottom)}};
    gtk_snapshot_append_linear_gradient(s, &bounds, &top, &bottom, stops, 2);
  }
  {
    const auto cr = appendCairo(s, bounds);
    // The outline is stroked on the edge; the clip keeps its inner half.
    pathRoundedRect(cr, 0, 0, w, h, TabPillLayout::kCornerRadius);
    cr->set_source(gradient(0, 0, w, h, {look.borderStart, look.borderMiddle, look.borderEnd}));
    cr->set_line_width(look.borderWidth);
    cr->stroke();
  }
  if (look.drawsGlowAndSelectionBar) {
    // The glow is stroked on the edge too and blurred whole, its outer half included, before the clip keeps what
    // falls inside: it is strongest at the edge and fades inward.
    const double glow = 0.6 * look.glowOpacity;
    const Color edge = theme.accent().withOpacity(0.2 * glow), middle = theme.accent().withOpacity(0.05 * glow);
    gtk_snapshot_push_blur(s, kGlowBlurRadius);
    {
      // Room for the line's outer half, which the blur spreads inward too.
      const auto cr = appendCairo(s, GRAPHENE_RECT_INIT(-1, -1, w + 2, h + 2));
      pathRoundedRect(cr, 0, 0, w, h, TabPillLayout::kCornerRadius);
      cr->set_source(gradient(0, 0, w, h, {edge, middle, edge}));
      cr->set_line_width(2);
      cr->stroke();
    }
    gtk_snapshot_pop(s);

    const auto cr = appendCairo(s, bounds);
    pathRoundedRect(cr, 0, h - 3, w, 3, 1.5);
    cr->set_source(gradient(0, 0, w, 0,
                            {TabPillLook::selectionBarStart(theme).withOpacity(look.glowOpacity),
                             TabPillLook::selectionBarEnd(theme).withOpacity(look.glowOpacity)}));
    cr->fill();
  }
  gtk_snapshot_pop(s);
}

void drawCloseGlyph(GtkSnapshot* s, const Color& symbol, const Color& background, double scale) {
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(-2, -2, 20, 20);
  const auto cr = appendCairo(s, bounds);
  cr->translate(8, 8);
  cr->scale(scale, scale);
  cr->arc(0, 0, 8, 0, 2 * M_PI);
  setSource(cr, background);
  cr->fill();
  setSource(cr, symbol);
  cr->set_line_width(1.4);
  cr->set_line_cap(Cairo::Context::LineCap::ROUND);
  cr->move_to(-2.75, -2.75);
  cr->line_to(2.75, 2.75);
  cr->move_to(2.75, -2.75);
  cr->line_to(-2.75, 2.75);
  cr->stroke();
}

}  // namespace tamberlyne::chrome::gtk
