#pragma once
// Shared set-up for tests that need GTK: one application object and an initialised display for the process.
#include <gtkmm.h>

namespace tamberlyne::testing {

// Initialises gtkmm and GTK once (the tests run under Xvfb) and starts (registers) the application, as the
// program's is: windows joining it, accelerators, the menu bar and action activation need that.
Glib::RefPtr<Gtk::Application> gtkTestApplication();

// The same application, with the software renderer the screenshots use.
Glib::RefPtr<Gtk::Application> startedTestApplication();

// Runs pending main-loop work until nothing is left (bounded, so a busy source cannot hang a test).
void pumpMainLoop(int maxIterations = 10000);

// Lays every widget out in `direction` for a scope (as a right-to-left locale does), then left to right again.
class TextDirectionInScope {
 public:
  explicit TextDirectionInScope(Gtk::TextDirection direction) { Gtk::Widget::set_default_direction(direction); }
  ~TextDirectionInScope() { Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR); }
  TextDirectionInScope(const TextDirectionInScope&) = delete;
  TextDirectionInScope& operator=(const TextDirectionInScope&) = delete;
};

}  // namespace tamberlyne::testing
