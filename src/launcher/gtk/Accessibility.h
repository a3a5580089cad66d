#pragma once
#include <gtkmm.h>

namespace tamberlyne::launcher::gtk {

// Gives `widget` the name a screen reader (and a test driving the program from outside) finds it by.
void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name);

}  // namespace tamberlyne::launcher::gtk
