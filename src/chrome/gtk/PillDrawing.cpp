#include "chrome/gtk/PillDrawing.h"

#include <algorithm>
#include <cmath>

namespace tamberlyne::chrome::gtk {

GdkRGBA toRGBA(const design::Color& color) {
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

void pathRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  const double r = std::max(0.0, std::min({radius, width / 2, height / 2}));
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void setSource(cairo_t* cr, const design::Color& color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

}  // namespace tamberlyne::chrome::gtk
