#pragma once
#include <gtkmm.h>

#include "design/gtk/GlassPillToggle.h"

namespace tamberlyne::launcher::gtk {

// The design system's pill toggle inside a plain button, so that the switch takes keyboard focus, flips with Space,
// and is named and pressed by assistive technology like any button. Pointer clicks reach the button, which taps the
// toggle once; the toggle itself draws and animates.
class SwitchButton : public Gtk::Button {
 public:
  explicit SwitchButton(const Glib::ustring& accessibleName);

  design::gtk::GlassPillToggle& toggle() { return toggle_; }
  bool isOn() const { return toggle_.isOn(); }
  // Shows `isOn` and `isDisabled` from code (no signal).
  void show(bool isOn, bool isDisabled);
  // Emitted with the new value after the user flipped the switch.
  sigc::signal<void(bool)>& signalToggled() { return toggle_.signalToggled(); }

 private:
  design::gtk::GlassPillToggle toggle_;
};

}  // namespace tamberlyne::launcher::gtk
