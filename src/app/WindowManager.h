#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/AppConfiguration.h"
#include "core/gtk/TamberlyneWindowController.h"

namespace tamberlyne::design {
class ThemeManager;
namespace gtk {
class ThemeClassBinding;
}
}  // namespace tamberlyne::design

namespace tamberlyne::app {

// Opens the launcher and browser windows and keeps their controllers: at most one of each. Main thread only.
class WindowManager {
 public:
  static WindowManager& shared();

  // Closes any launcher window and opens a new one.
  void showLauncherWindow(design::ThemeManager& themeManager, const core::AppConfiguration& configuration);
  // Sets "open_window_count" to the visible application windows that are not dialogs.
  void reportOpenWindowCount();

  core::gtk::TamberlyneWindowController* launcherWC() const { return launcherWC_.get(); }
  core::gtk::TamberlyneWindowController* browserWC() const { return browserWC_.get(); }

  // Called for every window a controller makes, so that closing the last one asks before quitting.
  std::function<void(Gtk::Window&)> onWindowCreated;

 private:
  std::unique_ptr<Gtk::Widget> launcherRoot_;
  std::unique_ptr<core::gtk::TamberlyneWindowController> launcherWC_;
  std::unique_ptr<design::gtk::ThemeClassBinding> launcherBinding_;
  std::unique_ptr<core::gtk::TamberlyneWindowController> browserWC_;
};

}  // namespace tamberlyne::app
