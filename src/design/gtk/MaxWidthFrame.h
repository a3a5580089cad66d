#pragma once
#include "design/gtk/SingleChildWidget.h"

namespace tamberlyne::design::gtk {

// Holds one child as wide as offered but no wider than `maxWidth` (at the leading edge when offered more). Offered
// less, the child gets what is offered, down to its own minimum: its texts wrap, and the window around it can still
// be narrowed. The height follows the child's height for that width.
class MaxWidthFrame : public SingleChildWidget {
 public:
  explicit MaxWidthFrame(int maxWidth) : maxWidth_(maxWidth) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int childWidth(int offered) const;

  int maxWidth_;
};

}  // namespace tamberlyne::design::gtk
