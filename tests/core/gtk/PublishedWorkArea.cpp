/*
 * Publishes or deletes _NET_WORKAREA on the X root window, and does nothing when GDK is not on
 * X11.
 */
#include "PublishedWorkArea.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace tamberlyne::testing {

void publishWorkArea(const std::optional<GdkRectangle>& area) {
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(gdkDisplay)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  const Window root = gdk_x11_display_get_xrootwindow(gdkDisplay);
  const Atom atom = XInternAtom(display, "_NET_WORKAREA", False);
  if (area) {
    // Format-32 property data is passed to Xlib as an array of long, one per value, here x, y,
    // width and height.
    const long values[4] = {area->x, area->y, area->width, area->height};
    XChangeProperty(display, root, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 4);
  } else {
    XDeleteProperty(display, root, atom);
  }
  // XSync waits until the server has applied the change before returning.
  XSync(display, False);
}

}  // namespace tamberlyne::testing
