/*
 * Caps its single child's width at maxWidth and lets it shrink down to the child's own minimum.
 * Height is measured for the width the child will actually get.
 */
#include "design/gtk/MaxWidthFrame.h"

#include <algorithm>

namespace tamberlyne::design::gtk {

int MaxWidthFrame::childWidth(int offered) const {
  int minimum = 0, natural = 0, unusedMin = -1, unusedNat = -1;
  child()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, unusedMin, unusedNat);
  // With maxWidth 600 and a child minimum of 200, an offer of 800 gives 600 and an offer of 100
  // gives 200.
  return std::max(minimum, std::min(offered, maxWidth_));
}

Gtk::SizeRequestMode MaxWidthFrame::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void MaxWidthFrame::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                  int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  minimum = natural = 0;
  if (!child()) return;
  int unusedMin = -1, unusedNat = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    child()->measure(orientation, -1, minimum, natural, unusedMin, unusedNat);
    // The frame's natural width is the full cap, and its minimum stays the child's own minimum.
    natural = std::max(minimum, maxWidth_);
    return;
  }
  child()->measure(orientation, childWidth(for_size < 0 ? maxWidth_ : for_size), minimum, natural, unusedMin,
                   unusedNat);
}

void MaxWidthFrame::size_allocate_vfunc(int width, int height, int baseline) {
  if (!child()) return;
  const int childWidth = this->childWidth(width);
  // At the leading edge: the right one, right to left.
  const int x = get_direction() == Gtk::TextDirection::RTL ? std::max(0, width - childWidth) : 0;
  child()->size_allocate(Gtk::Allocation(x, 0, childWidth, height), baseline);
}

}  // namespace tamberlyne::design::gtk
