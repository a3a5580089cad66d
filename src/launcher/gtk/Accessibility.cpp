#include "launcher/gtk/Accessibility.h"

namespace tamberlyne::launcher::gtk {

void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
  // A drop-down's own button would otherwise be read by its class name.
  if (GTK_IS_DROP_DOWN(widget.gobj())) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget.gobj()); child; child = gtk_widget_get_next_sibling(child)) {
      if (GTK_IS_TOGGLE_BUTTON(child)) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
      }
    }
  }
}

}  // namespace tamberlyne::launcher::gtk
