#include "launcher/gtk/SwitchButton.h"

#include "launcher/gtk/Accessibility.h"

namespace tamberlyne::launcher::gtk {

SwitchButton::SwitchButton(const Glib::ustring& accessibleName) {
  add_css_class("tb-switch-button");
  set_has_frame(false);
  set_valign(Gtk::Align::CENTER);
  toggle_.set_can_target(false);
  set_child(toggle_);
  setAccessibleName(*this, accessibleName);
  signal_clicked().connect([this] { toggle_.tap(); });
  show(false, false);
}

void SwitchButton::show(bool isOn, bool isDisabled) {
  toggle_.setOn(isOn);
  toggle_.setDisabled(isDisabled);
  // A disabled switch is out of the focus chain and refuses presses, as the toggle refuses taps.
  set_sensitive(!isDisabled);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                              isOn ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

}  // namespace tamberlyne::launcher::gtk
