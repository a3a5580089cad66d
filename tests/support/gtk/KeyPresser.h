#pragma once
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

namespace tamberlyne::testing {

// Presses keys through the X server (XTest), so that they reach the application exactly as a user's key presses
// do: through the window with the keyboard focus, its shortcut controllers and the application's accelerators.
// Needs the X11 backend (the display tests run under Xvfb).
class KeyPresser {
 public:
  // Gives the window the keyboard focus (the pointer rests inside it) and waits until GTK reports it active.
  static bool focus(Gtk::Window& window);
  // Presses and releases an accelerator in GTK's syntax ("<Primary><Shift>t", "<Alt>Left"), then lets the
  // application handle it. The key must not need a further modifier on the keyboard ("plus" does: use "equal").
  static void press(const std::string& accelerator);
  // Moves the pointer to a point of the widget and clicks the primary button there.
  static void click(Gtk::Widget& widget, double x, double y);
  // Presses the primary button at a point of the widget, moves the pointer by (dx, dy) in small steps, each handled
  // by the application before the next, and releases it there.
  static void drag(Gtk::Widget& widget, double x, double y, int dx, int dy);
  // Where the window's top left corner is on the screen, as the X server has it.
  static std::optional<Gdk::Rectangle> screenFrame(Gtk::Window& window);
  // Saves what the screen shows in the rectangle of the widget's window, popups included, as PNG.
  static bool saveScreen(Gtk::Window& window, int width, int height, const std::string& path);
};

}  // namespace tamberlyne::testing
