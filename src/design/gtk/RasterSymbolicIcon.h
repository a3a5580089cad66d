#pragma once
// Symbolic icons from their pre-rendered raster renditions. Icon themes ship symbolic icons as vectors for every size
// and, for the common ones, as recolourable PNGs (".symbolic.png") at 16 px. GTK looks a small icon such as a 14 px
// toolbar symbol up in the vector folder, and drawing a vector icon maps librsvg and libxml2 into the process (some
// 7 MiB) and parses the file; a PNG rendition is drawn by GTK itself. These helpers ask for the 16 px rendition
// and let the image draw it at its own size, recoloured like any symbolic icon.
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// Shows the icon theme's `name` (a "-symbolic" name) in `image` at `pixelSize`, from the theme's 16 px rendition
// (its 32 px one at scale 2), looked up again when the image's scale factor changes.
void showRasterSymbolicIcon(Gtk::Image& image, const Glib::ustring& name, int pixelSize);

// The same for GTK's own busy indicator, whose 16 px rendition GTK carries itself (the desktop theme has only the
// vector one); the theme's icon where this GTK carries none.
void showRasterBusyIcon(Gtk::Image& image, int pixelSize);

}  // namespace tamberlyne::design::gtk
