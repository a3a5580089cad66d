/*
 * Builds the icon tile: a fixed square sized from IconTileLook, carrying the tb-icon-tile CSS
 * class, holding a centred raster symbol whose name first passes through symbolIconName, plus a
 * tooltip.
 */
#include "design/gtk/BrowserToolbarIconButtonStyle.h"

#include "design/IconTileLook.h"
#include "design/SymbolIcons.h"
#include "design/gtk/RasterSymbolicIcon.h"

namespace tamberlyne::design::gtk {

BrowserToolbarIconButtonStyle::BrowserToolbarIconButtonStyle(const Glib::ustring& systemImageName,
                                                             const Glib::ustring& tooltip) {
  add_css_class("tb-icon-tile");
  const int size = static_cast<int>(IconTileLook::kSize);
  set_size_request(size, size);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::CENTER);
  showRasterSymbolicIcon(image_, symbolIconName(systemImageName.raw()), static_cast<int>(IconTileLook::kSymbolSize));
  // hexpand lets the image take the tile's full width so the centre alignment puts it in the
  // middle.
  image_.set_hexpand(true);
  image_.set_halign(Gtk::Align::CENTER);
  image_.set_valign(Gtk::Align::CENTER);
  append(image_);
  set_tooltip_text(tooltip);
}

}  // namespace tamberlyne::design::gtk
