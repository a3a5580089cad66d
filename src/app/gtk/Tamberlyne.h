#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "app/AppStartup.h"
#include "browser/SessionManager.h"
#include "chrome/RemoteShortcutsFlag.h"
#include "chrome/gtk/ApplicationMenu.h"
#include "core/gtk/AppDelegate.h"
#include "design/ThemeManager.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "launcher/gtk/SettingsWindowPresenter.h"
#include "updates/AppUpdaterDelegate.h"
#include "updates/FeedUpdater.h"
#include "updates/UpdateCheckAnswer.h"
#include "updates/gtk/UpdateAnswerDialog.h"

namespace tamberlyne::app {

// The application object: creates the process-wide services in their fixed order, configures telemetry, starts the
// launch task and queues the first window. Owns the theme manager, the session manager and the updater for the run.
// Ownership: this object owns every service it creates; the window manager owns the windows.
class Tamberlyne {
 public:
  explicit Tamberlyne(Glib::RefPtr<Gtk::Application> application);
  ~Tamberlyne();

  // Told the name of each start-up step as it ends, in order; set only by the start-up measurements in bench/.
  static inline std::function<void(const char*)> stepObserver;

  design::ThemeManager& themeManager() { return *themeManager_; }
  browser::SessionManager& sessionManager() { return *sessionManager_; }

 private:
  void installActions();
  void installSettingsAction();
  Glib::RefPtr<Gio::Menu> launcherPrimaryMenu() const;
  StartupServices startupServices();
  void terminate();

  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<core::gtk::AppDelegate> appDelegate_;
  std::unique_ptr<core::KeyValueStoring> preferences_;
  std::unique_ptr<design::gtk::GtkAppearanceHost> appearanceHost_;
  std::unique_ptr<design::ThemeManager> themeManager_;
  std::unique_ptr<browser::SessionManager> sessionManager_;
  std::unique_ptr<updates::AppUpdaterDelegate> updaterDelegate_;
  std::unique_ptr<updates::gtk::UpdateAnswerDialog> updateAnswerDialog_;
  std::unique_ptr<updates::UpdateCheckAnswerDelegate> updateAnswer_;
  std::shared_ptr<updates::FeedUpdater> updaterController_;
  std::unique_ptr<chrome::RemoteShortcutsFlag> shortcutsFlag_;
  std::unique_ptr<chrome::gtk::ApplicationMenu> applicationMenu_;
  std::unique_ptr<AppStartup> startup_;
  std::unique_ptr<launcher::gtk::SettingsWindowPresenter> settingsWindow_;
};

}  // namespace tamberlyne::app
