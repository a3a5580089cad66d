#include "design/gtk/RasterSymbolicIcon.h"

#include <algorithm>
#include <string>

namespace tamberlyne::design::gtk {
namespace {

// The size themes draw their symbolic icons on, and ship pre-rendered.
constexpr int kGridSize = 16;
constexpr const char* kBusyIcon = "process-working-symbolic";
constexpr const char* kGtkOwnIcons = "/org/gtk/libgtk/icons";

Glib::RefPtr<Gdk::Paintable> lookUp(GtkIconTheme* theme, Gtk::Image& image, const Glib::ustring& name) {
  GtkIconPaintable* icon = gtk_icon_theme_lookup_icon(theme, name.c_str(), nullptr, kGridSize,
                                                      std::max(1, image.get_scale_factor()),
                                                      static_cast<GtkTextDirection>(image.get_direction()),
                                                      GTK_ICON_LOOKUP_FORCE_SYMBOLIC);
  return Glib::wrap(GDK_PAINTABLE(icon));  // takes the lookup's reference
}

Glib::RefPtr<Gdk::Paintable> themeRendition(Gtk::Image& image, const Glib::ustring& name) {
  return lookUp(gtk_icon_theme_get_for_display(image.get_display()->gobj()), image, name);
}

// The icons GTK carries in its own resources, as a theme of their own: the desktop theme, searched first, would
// otherwise answer with its vector rendition.
GtkIconTheme* gtkOwnIcons() {
  static GtkIconTheme* const theme = [] {
    GtkIconTheme* own = gtk_icon_theme_new();
    const char* const noFolders[] = {nullptr};
    const char* const resources[] = {kGtkOwnIcons, nullptr};
    gtk_icon_theme_set_search_path(own, noFolders);
    gtk_icon_theme_set_resource_path(own, resources);
    return own;  // kept for the life of the process
  }();
  return theme;
}

Glib::RefPtr<Gdk::Paintable> busyRendition(Gtk::Image& image) {
  if (!gtk_icon_theme_has_icon(gtkOwnIcons(), kBusyIcon)) return themeRendition(image, kBusyIcon);
  return lookUp(gtkOwnIcons(), image, kBusyIcon);
}

template <typename Rendition>
void show(Gtk::Image& image, int pixelSize, Rendition rendition) {
  image.set_pixel_size(pixelSize);
  image.set(rendition(image));
  image.property_scale_factor().signal_changed().connect([&image, rendition] { image.set(rendition(image)); });
}

}  // namespace

void showRasterSymbolicIcon(Gtk::Image& image, const Glib::ustring& name, int pixelSize) {
  show(image, pixelSize, [name](Gtk::Image& target) { return themeRendition(target, name); });
}

void showRasterBusyIcon(Gtk::Image& image, int pixelSize) { show(image, pixelSize, busyRendition); }

}  // namespace tamberlyne::design::gtk
