#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/ActiveBrowserStateProvider.h"
#include "chrome/BrowserCommands.h"
#include "chrome/ShortcutsFlagSource.h"
#include "chrome/gtk/BrowserCommandActions.h"
#include "chrome/gtk/BrowserMenuBar.h"
#include "updates/Updater.h"
#include "updates/gtk/AboutPanel.h"
#include "updates/gtk/CheckForUpdatesView.h"

namespace tamberlyne::chrome::gtk {

// The application's menu commands put together: the browser commands as actions with their accelerators, the
// About panel, "Check for Updates…" right after the About item, and the menu bar the application shows.
// Ownership: owns the commands, their actions and the menu; observes the provider and the flag source, which
// outlive it; removes its actions from the application when it goes.
class ApplicationMenu {
 public:
  struct Services {
    browser::ActiveBrowserStateProvider& provider;
    ShortcutsFlagSource& shortcutsFlag;
    std::shared_ptr<updates::Updater> updater;
    std::function<void(const std::string&)> openAddress;  // http and https only
  };

  ApplicationMenu(Glib::RefPtr<Gtk::Application> application, Services services);
  ~ApplicationMenu();
  ApplicationMenu(const ApplicationMenu&) = delete;
  ApplicationMenu& operator=(const ApplicationMenu&) = delete;

  BrowserCommands& commands() { return commands_; }
  BrowserCommandActions& commandActions() { return actions_; }
  BrowserMenuBar& menuBar() { return menuBar_; }
  updates::gtk::AboutPanel& aboutPanel() { return aboutPanel_; }

 private:
  Glib::RefPtr<Gtk::Application> application_;
  updates::gtk::AboutPanel aboutPanel_;
  BrowserCommands commands_;
  BrowserCommandActions actions_;
  updates::gtk::CheckForUpdatesView checkForUpdates_;
  BrowserMenuBar menuBar_;
};

}  // namespace tamberlyne::chrome::gtk
