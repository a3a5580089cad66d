#pragma once
#include <gtk/gtk.h>

#include "design/Color.h"

namespace tamberlyne::chrome::gtk {

// Small drawing helpers shared by the tab pill and its parts.
GdkRGBA toRGBA(const design::Color& color);
GskRoundedRect roundedRect(float x, float y, float width, float height, float radius);
// A rounded rectangle path on `cr` (for strokes and gradient fills, which snapshot nodes cannot do diagonally).
void pathRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);
void setSource(cairo_t* cr, const design::Color& color);

}  // namespace tamberlyne::chrome::gtk
