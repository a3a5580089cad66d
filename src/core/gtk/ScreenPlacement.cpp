/*
 * Finds the rectangle of a monitor that windows may cover. On X11, publishedWorkArea reads the
 * current desktop's index and that desktop's four work-area numbers from root-window properties,
 * one value per read through rootCardinal, then clips them to the monitor's geometry.
 * monitorWorkArea falls back to the monitor shrunk by a margin whenever nothing usable is
 * published. On other backends only the fallback applies.
 */
#include "core/gtk/ScreenPlacement.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

namespace tamberlyne::core::gtk {

#ifdef GDK_WINDOWING_X11
namespace {

// One CARDINAL property of the root window; X11 hands 32-bit values over as long.
std::optional<long> rootCardinal(Display* display, Window root, const char* name, long index) {
  // With only_if_exists set to True, an atom the server has never interned gives 0, so an absent
  // property reads as none without creating the atom.
  Atom atom = XInternAtom(display, name, True);
  if (atom == 0) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads one item at offset `index`, counted in 32-bit units; a failed call or no data gives
  // none.
  if (XGetWindowProperty(display, root, atom, index, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<long> value;
  // Anything but exactly one 32-bit CARDINAL leaves the value empty; the returned data is freed
  // either way.
  if (type == XA_CARDINAL && format == 32 && count == 1) value = reinterpret_cast<long*>(data)[0];
  XFree(data);
  return value;
}

}  // namespace
#endif

std::optional<GdkRectangle> publishedWorkArea(GdkMonitor* monitor) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* gdkDisplay = gdk_monitor_get_display(monitor);
  if (!GDK_IS_X11_DISPLAY(gdkDisplay)) return std::nullopt;
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  const Window root = gdk_x11_display_get_xrootwindow(gdkDisplay);
  // _NET_WORKAREA holds x, y, width and height for every desktop, in that order.
  const long desktop = rootCardinal(display, root, "_NET_CURRENT_DESKTOP", 0).value_or(0);
  long area[4];
  for (long i = 0; i < 4; ++i) {
    // For desktop 2 the height sits at offset 2*4+3 = 11; if any of the four is missing, the whole
    // area is unreadable.
    const auto value = rootCardinal(display, root, "_NET_WORKAREA", desktop * 4 + i);
    if (!value) return std::nullopt;
    area[i] = *value;
  }
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const GdkRectangle published{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                               static_cast<int>(area[3])};
  GdkRectangle inside;
  // A published area lying wholly off this monitor gives none, so the caller falls back to the
  // margin.
  if (!gdk_rectangle_intersect(&geometry, &published, &inside)) return std::nullopt;
  return inside;
#else
  (void)monitor;
  return std::nullopt;
#endif
}

GdkRectangle monitorWorkArea(GdkMonitor* monitor) {
  if (auto area = publishedWorkArea(monitor)) return *area;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  // The margin is capped at a quarter of each side so half remains: a 160-pixel-tall monitor gets
  // 40-pixel margins and keeps 80.
  const int marginX = std::min(kWorkAreaFallbackMargin, geometry.width / 4);
  const int marginY = std::min(kWorkAreaFallbackMargin, geometry.height / 4);
  return {geometry.x + marginX, geometry.y + marginY, geometry.width - 2 * marginX, geometry.height - 2 * marginY};
}

}  // namespace tamberlyne::core::gtk
