#pragma once
// Shared set-up for tests that need GTK: one application object and an initialised display for the process.
#include <gtkmm.h>

namespace tamberlyne::testing {

// Initialises gtkmm and GTK once (the tests run under Xvfb).
Glib::RefPtr<Gtk::Application> gtkTestApplication();

// The same application, started (registered) as the program's is: accelerators, the menu bar and action
// activation need that. Uses the software renderer, as the screenshots do.
Glib::RefPtr<Gtk::Application> startedTestApplication();

// Runs pending main-loop work until nothing is left (bounded, so a busy source cannot hang a test).
void pumpMainLoop(int maxIterations = 10000);

}  // namespace tamberlyne::testing
