#pragma once
#include <gtkmm.h>

#include <functional>
#include <list>
#include <memory>

#include "app/BrowserLaunch.h"
#include "browser/SessionManager.h"
#include "core/PreferencesStore.h"
#include "core/ScopedConnection.h"
#include "core/gtk/TamberlyneWindowController.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LaunchRequest.h"

namespace tamberlyne::design {
class ThemeManager;
}

namespace tamberlyne::browser::gtk {
class WebKitWebEngine;
}

namespace tamberlyne::chrome::gtk {
class BrowserRootView;
class BrowserTabStripTitlebarAccessory;
}

namespace tamberlyne::launcher::gtk {
class LauncherRootView;
}

namespace tamberlyne::updates::gtk {
class ForceUpdateWindowContent;
}

namespace tamberlyne::app {

// Opens the launcher and browser windows and keeps their controllers: one launcher, and every browser window until
// it closes (a closed browser window gives back its tabs' session slots and proxies). Each window's root sits in a
// forced-update content holder, which shows the forced-update overlay in the root's place while the gate is up.
// Main thread only.
class WindowManager {
 public:
  static WindowManager& shared();
  WindowManager();  // the application uses the shared one; tests make their own
  ~WindowManager();

  // Closes any launcher window and opens a new one.
  void showLauncherWindow(design::ThemeManager& themeManager, const launcher::AppConfiguration& configuration);
  // The end of the launch road: a browser window for the request, or, for a proxied request without a provider,
  // an error line, the abort breadcrumb and the reason shown in the launcher, until the next change in its form.
  void openBrowserWindow(const launcher::LaunchRequest& request, design::ThemeManager& themeManager,
                         browser::SessionManager& sessionManager, const launcher::AppConfiguration& configuration);
  // The provider a window of `type` would draw its proxies from (none for local and custom windows).
  std::unique_ptr<proxy::AuthProxyProviding> proxyProvider(const proxy::ProxyType& type,
                                                           const launcher::AppConfiguration& configuration);
  // Sets "open_window_count" to the visible application windows that are not dialogs.
  void reportOpenWindowCount();

  core::gtk::TamberlyneWindowController* launcherWC() const { return launcherWC_.get(); }
  // The browser window opened last, while it is open.
  core::gtk::TamberlyneWindowController* browserWC() const;
  // The open browser windows' root views, oldest first.
  std::vector<chrome::gtk::BrowserRootView*> browserRootViews() const;
  // What the launcher window holds, while it is open: its root, or the forced-update overlay in its place.
  updates::gtk::ForceUpdateWindowContent* launcherContent() const { return launcherContent_.get(); }
  // What the browser window opened last holds, while it is open.
  updates::gtk::ForceUpdateWindowContent* browserContent() const;

  // Called for every window a controller makes, so that closing the last one asks before quitting.
  std::function<void(Gtk::Window&)> onWindowCreated;
  // Receives the launcher's "Launch", on idle after the button's handler returned.
  std::function<void(const launcher::LaunchRequest&)> onLaunchRequest;
  // The launcher's primary menu (the application's own items); none leaves its title bar without the button.
  void setLauncherPrimaryMenu(Glib::RefPtr<Gio::MenuModel> menu) { launcherPrimaryMenu_ = std::move(menu); }
  // The launcher's primary-menu button, while the launcher is open and has one.
  Gtk::MenuButton* launcherPrimaryMenuButton() const { return launcherMenuButton_; }

  // The engine that makes the tabs' web views: WebKitGTK unless replaced (tests trust their own certificates).
  browser::gtk::WebKitWebEngine& webEngine();
  void setWebEngine(std::shared_ptr<browser::gtk::WebKitWebEngine> engine) {
    launcherDrawn_.disconnect();
    engineIdle_.disconnect();
    webEngine_ = std::move(engine);
  }
  // Makes the engine (and with it WebKit's network process) once the launcher has drawn its first frame, so that
  // its start overlaps the user's time in the form instead of following Launch. No view and no tab is made.
  void makeWebEngineOnceLauncherIsDrawn();
  // Where launches draw proxies from: the remote configuration and the premium repository unless replaced.
  void setProxyProviderSources(std::function<ProxyProviderSources()> sources) { sources_ = std::move(sources); }

  // Closes and drops every browser window (tests; the application quits instead).
  void closeAllBrowserWindows();

 private:
  struct BrowserWindow;
  void forgetClosedBrowserWindows();
  Gtk::MenuButton& makeLauncherMenuButton();
  void showEngineFailure(const std::string& reason);

  std::unique_ptr<updates::gtk::ForceUpdateWindowContent> launcherContent_;
  launcher::gtk::LauncherRootView* launcherRoot_ = nullptr;  // owned by the launcher's content
  std::unique_ptr<core::gtk::TamberlyneWindowController> launcherWC_;
  Glib::RefPtr<Gio::MenuModel> launcherPrimaryMenu_;
  Gtk::MenuButton* launcherMenuButton_ = nullptr;  // owned by the launcher window
  core::UserDefaultsKeyValueStore launcherPreferences_;
  std::list<std::unique_ptr<BrowserWindow>> browserWindows_;
  std::shared_ptr<browser::gtk::WebKitWebEngine> webEngine_;
  std::function<ProxyProviderSources()> sources_;
  core::ScopedConnection launcherDrawn_;
  core::ScopedConnection engineIdle_;
  std::unique_ptr<Gtk::MessageDialog> engineAlert_;
};

}  // namespace tamberlyne::app
