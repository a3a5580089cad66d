#pragma once
#include <gtkmm.h>

#include "design/gtk/TamberlyneTextField.h"

namespace tamberlyne::launcher::gtk {

// The launcher's address field: a launcher-style text field with the search icon in front and no title. Its
// placeholder is always "Enter your address..." and its height the launcher style's 42.
class LauncherSearchField : public Gtk::Box {
 public:
  static constexpr const char* kPlaceholder = "Enter your address...";

  LauncherSearchField();

  Glib::ustring text() const { return field_.text(); }
  // Shows `text` without reporting it as an edit.
  void setText(const Glib::ustring& text) { field_.setText(text); }
  // Emitted after each edit by the user.
  sigc::signal<void(const Glib::ustring&)>& signalTextEdited() { return field_.signalTextEdited(); }

  design::gtk::TamberlyneTextField& field() { return field_; }
  Gtk::Entry& entry() { return field_.entry(); }

 private:
  design::gtk::TamberlyneTextField field_;
  Gtk::Image icon_;
};

}  // namespace tamberlyne::launcher::gtk
