/*
 * Drives input through the XTest extension on the X display that GDK uses. Helpers map a GTK
 * window to its X window and a widget point to root-window coordinates. Each public method fakes
 * key, button or motion events, flushes them with XSync, and runs the GLib main context so GTK
 * handles them before the call returns. Each method throws or returns failure when the display is
 * not X11.
 */
#include "KeyPresser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

#include <stdexcept>
#include <vector>

#include "GtkTestSupport.h"
#include "WidgetImage.h"

namespace tamberlyne::testing {
namespace {

Display* xDisplay() {
  auto* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) throw std::runtime_error("key presses need the X11 backend");
  return gdk_x11_display_get_xdisplay(display);
}

void sendKey(Display* x, KeySym keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(x, keysym);
  // XKeysymToKeycode gives 0 when no key of the current keyboard map produces the keysym.
  if (code == 0) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
  XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
}

// The X window of a GTK window, or 0.
::Window xWindow(Gtk::Window& window) {
  auto surface = window.get_surface();
  if (!surface || !GDK_IS_X11_SURFACE(surface->gobj())) return 0;
  return gdk_x11_surface_get_xid(surface->gobj());
}

// Where a point of a widget lies on the screen.
bool screenPoint(Gtk::Widget& widget, double x, double y, int& screenX, int& screenY) {
  auto* native = widget.get_native();
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
  if (!native || !window) return false;
  graphene_point_t in{static_cast<float>(x), static_cast<float>(y)}, out{};
  // The point is first mapped into the native's coordinates; the surface transform then adds the
  // native's offset within its X surface. For example, (10, 5) with a transform of (12, 12)
  // becomes (22, 17) before translation to the root.
  if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &in, &out)) return false;
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native->gobj(), &dx, &dy);
  ::Window child = 0;
  Display* xd = xDisplay();
  return XTranslateCoordinates(xd, xWindow(*window), DefaultRootWindow(xd), static_cast<int>(out.x + dx),
                               static_cast<int>(out.y + dy), &screenX, &screenY, &child);
}

}  // namespace

bool KeyPresser::focus(Gtk::Window& window) {
  window.present();
  pumpUntil([&] { return window.get_mapped(); });
  const ::Window xid = xWindow(window);
  if (!xid) return false;
  Display* x = xDisplay();
  // Without a window manager the keys go to the focused window.
  XRaiseWindow(x, xid);
  XSetInputFocus(x, xid, RevertToParent, CurrentTime);
  XSync(x, False);
  return pumpUntil([&] { return window.is_active(); });
}

void KeyPresser::press(const std::string& accelerator) {
  guint keyval = 0;
  GdkModifierType modifiers{};
  if (!gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers) || keyval == 0)
    throw std::invalid_argument("not an accelerator: " + accelerator);
  std::vector<KeySym> held;
  // Modifiers go down in the order Control, Shift, Alt and come up in reverse. So
  // "<Primary><Shift>t" sends Control down, Shift down, t down, t up, Shift up, Control up.
  if (modifiers & GDK_CONTROL_MASK) held.push_back(XK_Control_L);
  if (modifiers & GDK_SHIFT_MASK) held.push_back(XK_Shift_L);
  if (modifiers & GDK_ALT_MASK) held.push_back(XK_Alt_L);
  Display* x = xDisplay();
  for (auto keysym : held) sendKey(x, keysym, true);
  // On X11 a GDK keyval is the X keysym, so it is passed straight to sendKey.
  sendKey(x, keyval, true);
  sendKey(x, keyval, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) sendKey(x, *it, false);
  // The server has the events once the round trip is back; then the application handles them.
  XSync(x, False);
  pumpMainLoop();
  // A second round is run because pumpMainLoop stops as soon as nothing is pending, which can
  // happen before every event has been read.
  XSync(x, False);
  pumpMainLoop();
}

void KeyPresser::click(Gtk::Widget& widget, double x, double y) {
  int sx = 0, sy = 0;
  if (!screenPoint(widget, x, y, sx, sy)) throw std::runtime_error("the widget is not on screen");
  Display* xd = xDisplay();
  // Screen -1 moves the pointer on the current screen; button 1 is the primary button.
  XTestFakeMotionEvent(xd, -1, sx, sy, CurrentTime);
  XTestFakeButtonEvent(xd, 1, True, CurrentTime);
  XTestFakeButtonEvent(xd, 1, False, CurrentTime);
  XSync(xd, False);
  pumpMainLoop();
}

void KeyPresser::drag(Gtk::Widget& widget, double x, double y, int dx, int dy) {
  int sx = 0, sy = 0;
  if (!screenPoint(widget, x, y, sx, sy)) throw std::runtime_error("the widget is not on screen");
  Display* xd = xDisplay();
  // GTK hands pointer motion to widgets once per frame: each step waits for the frame that delivers it, so a move
  // the application starts takes its grab before the next step comes.
  const auto handled = [&] {
    XSync(xd, False);
    pumpFrames(widget, 1);
  };
  XTestFakeMotionEvent(xd, -1, sx, sy, CurrentTime);
  handled();
  XTestFakeButtonEvent(xd, 1, True, CurrentTime);
  handled();
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    // Each step moves an eighth of the way, truncated: with dx = 20 the x offsets are 2, 5, 7, 10,
    // 12, 15, 17, 20. Step 8 always lands on exactly dx.
    XTestFakeMotionEvent(xd, -1, sx + dx * step / kSteps, sy + dy * step / kSteps, CurrentTime);
    handled();
  }
  XTestFakeButtonEvent(xd, 1, False, CurrentTime);
  handled();
}

std::optional<Gdk::Rectangle> KeyPresser::screenFrame(Gtk::Window& window) {
  const ::Window xid = xWindow(window);
  if (!xid) return std::nullopt;
  Display* xd = xDisplay();
  XSync(xd, False);
  XWindowAttributes attributes{};
  int sx = 0, sy = 0;
  ::Window child = 0;
  if (!XGetWindowAttributes(xd, xid, &attributes) ||
      !XTranslateCoordinates(xd, xid, DefaultRootWindow(xd), 0, 0, &sx, &sy, &child))
    return std::nullopt;
  // Width and height come from the window's attributes, and the corner from translating its origin
  // (0, 0) to the root.
  return Gdk::Rectangle(sx, sy, attributes.width, attributes.height);
}

bool KeyPresser::saveScreen(Gtk::Window& window, int width, int height, const std::string& path) {
  if (!waitUntilDrawn(window)) return false;
  Display* xd = xDisplay();
  int sx = 0, sy = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(xd, xWindow(window), DefaultRootWindow(xd), 0, 0, &sx, &sy, &child)) return false;
  // The image is read from the root window rather than the window itself, so popups lying over the
  // window are captured too.
  XImage* image = XGetImage(xd, DefaultRootWindow(xd), sx, sy, width, height, AllPlanes, ZPixmap);
  if (!image) return false;
  std::vector<guint8> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const unsigned long p = XGetPixel(image, col, row);
      auto* out = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
      // The pixel value is split into its low three bytes as red, green and blue, so 0x336699
      // gives 0x33, 0x66 and 0x99.
      out[0] = (p >> 16) & 0xff;
      out[1] = (p >> 8) & 0xff;
      out[2] = p & 0xff;
    }
  }
  XDestroyImage(image);
  auto bytes = Glib::Bytes::create(rgb.data(), rgb.size());
  // Rows are packed with no padding, so the stride is width * 3.
  auto texture = Gdk::MemoryTexture::create(width, height, Gdk::MemoryTexture::Format::R8G8B8, bytes, width * 3);
  return texture->save_to_png(path);
}

}  // namespace tamberlyne::testing
