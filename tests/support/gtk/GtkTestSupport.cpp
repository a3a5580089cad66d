#include "GtkTestSupport.h"

#include <cstdlib>

namespace tamberlyne::testing {

Glib::RefPtr<Gtk::Application> gtkTestApplication() {
  static Glib::RefPtr<Gtk::Application> app = [] {
    auto created = Gtk::Application::create("org.tamberlyne.Tests", Gio::Application::Flags::NON_UNIQUE);
    gtk_init();
    // Started at once: it is the process's default application, and the program's windows join that one, which
    // GTK refuses before its start-up ("New application windows must be added after the GApplication::startup
    // signal has been emitted").
    created->register_application();
    return created;
  }();
  return app;
}

Glib::RefPtr<Gtk::Application> startedTestApplication() {
  setenv("GSK_RENDERER", "cairo", 0);
  return gtkTestApplication();
}

void pumpMainLoop(int maxIterations) {
  for (int i = 0; i < maxIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace tamberlyne::testing
