#include "chrome/gtk/ApplicationMenu.h"

namespace tamberlyne::chrome::gtk {

ApplicationMenu::ApplicationMenu(Glib::RefPtr<Gtk::Application> application, Services services)
    : application_(application),
      aboutPanel_(std::move(services.openAddress)),
      commands_(services.provider, services.shortcutsFlag,
                {[application] { return BrowserCommandActions::keyWindow(application) != nullptr; },
                 [application] {
                   // As its close button does: the last window asks before the application quits.
                   if (auto* window = BrowserCommandActions::keyWindow(application)) window->close();
                 },
                 [this] { aboutPanel_.show(BrowserCommandActions::keyWindow(application_)); }}),
      actions_(application, commands_),
      checkForUpdates_(application, std::move(services.updater)),
      menuBar_(commands_) {
  menuBar_.aboutSection()->append(updates::gtk::CheckForUpdatesView::kTitle,
                                  std::string("app.") + updates::gtk::CheckForUpdatesView::kActionName);
  application_->set_menubar(menuBar_.model());
}

// The application keeps its own reference to the menu model. Unsetting it here crashed GTK when this runs from the
// application's shutdown (quitting the program), so the model stays set; a new menu replaces it.
ApplicationMenu::~ApplicationMenu() = default;

}  // namespace tamberlyne::chrome::gtk
