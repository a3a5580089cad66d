#pragma once
// Where a window may go on the desktop. Kept apart from gtkmm: on X11 it speaks Xlib, whose macros clash with C++
// bindings.
#include <gtk/gtk.h>

#include <optional>

namespace tamberlyne::core::gtk {

// The margin left on every edge of a monitor when its work area cannot be read (Wayland, or no window manager that
// publishes one): room for the desktop's panels and docks.
inline constexpr int kWorkAreaFallbackMargin = 48;

// The part of `monitor` that windows may cover: the desktop's work area (the root window's _NET_WORKAREA for the
// current desktop, on X11) within the monitor; where it cannot be read, the monitor less the fallback margin.
GdkRectangle monitorWorkArea(GdkMonitor* monitor);

// The work area as the desktop publishes it, none where it cannot be read.
std::optional<GdkRectangle> publishedWorkArea(GdkMonitor* monitor);

}  // namespace tamberlyne::core::gtk
