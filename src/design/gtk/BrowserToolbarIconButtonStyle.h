#pragma once
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// The square icon tile every icon button of the browser chrome shows: a symbol on a softly filled rounded 28×28
// square with a thin outline that brighten together under the pointer (over 0.12 s), with a tooltip. It is a label,
// not a button: place it in a flat Gtk::Button or Gtk::MenuButton, which keeps the action, the enabled state and the
// accessible name. It never looks disabled itself.
class BrowserToolbarIconButtonStyle : public Gtk::Box {
 public:
  // `systemImageName` is a symbol name of the chrome's vocabulary ("chevron.left", …) or an icon-theme name.
  BrowserToolbarIconButtonStyle(const Glib::ustring& systemImageName, const Glib::ustring& tooltip);

  Gtk::Image& image() { return image_; }

 private:
  Gtk::Image image_;
};

}  // namespace tamberlyne::design::gtk
