/*
 * Draws a rule as an empty styled box whose height request is the thickness. Its margins supply
 * the padding.
 */
#include "design/gtk/TamberlyneDivider.h"

namespace tamberlyne::design::gtk {

TamberlyneDivider::TamberlyneDivider(int thickness, int horizontalPadding, int verticalPadding) {
  add_css_class("tb-divider");
  set_size_request(-1, thickness);
  set_hexpand(true);
  // Centring keeps the box at its requested height when given a taller slot.
  set_valign(Gtk::Align::CENTER);
  set_margin_start(horizontalPadding);
  set_margin_end(horizontalPadding);
  set_margin_top(verticalPadding);
  set_margin_bottom(verticalPadding);
}

}  // namespace tamberlyne::design::gtk
