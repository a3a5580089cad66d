#include "GtkTestSupport.h"

#include <cstdlib>

namespace tamberlyne::testing {

Glib::RefPtr<Gtk::Application> gtkTestApplication() {
  static Glib::RefPtr<Gtk::Application> app = [] {
    auto created = Gtk::Application::create("org.tamberlyne.Tests", Gio::Application::Flags::NON_UNIQUE);
    gtk_init();
    return created;
  }();
  return app;
}

Glib::RefPtr<Gtk::Application> startedTestApplication() {
  setenv("GSK_RENDERER", "cairo", 0);
  auto app = gtkTestApplication();
  if (!app->is_registered()) app->register_application();
  return app;
}

void pumpMainLoop(int maxIterations) {
  for (int i = 0; i < maxIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace tamberlyne::testing
