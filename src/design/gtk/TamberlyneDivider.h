#pragma once
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// A thin horizontal rule in the palette's divider colour, stretching across the offered width.
class TamberlyneDivider : public Gtk::Box {
 public:
  explicit TamberlyneDivider(int thickness = 1, int horizontalPadding = 0, int verticalPadding = 0);
};

}  // namespace tamberlyne::design::gtk
