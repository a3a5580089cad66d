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

// Moves a shown window's top-left corner to (x, y) in desktop coordinates; false where the platform does not let a
// program place its windows (Wayland) or the window is not on screen.
bool moveWindow(GtkWindow* window, int x, int y);

// A shown window's place and size in desktop coordinates (X11 only).
std::optional<GdkRectangle> windowFrame(GtkWindow* window);

}  // namespace tamberlyne::core::gtk
