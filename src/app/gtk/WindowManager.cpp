#include "app/gtk/WindowManager.h"

#include "app/gtk/BrowserWindowTitle.h"
#include "browser/gtk/ScreenshotSaver.h"
#include "browser/gtk/WebKitEngineFactory.h"
#include "browser/gtk/WebKitWebEngine.h"
#include "chrome/gtk/BrowserMenuBar.h"
#include "chrome/gtk/BrowserRootView.h"
#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"
#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "design/StyleSheet.h"
#include "design/ThemeManager.h"
#include "design/gtk/ThemeClassBinding.h"
#include "launcher/LauncherForm.h"
#include "launcher/gtk/LauncherRootView.h"
#include "updates/ForceUpdateGate.h"
#include "updates/gtk/ForceUpdateWindowContent.h"

namespace tamberlyne::app {
namespace {

constexpr int kBrowserWindowWidth = 1200;
constexpr int kBrowserWindowHeight = 780;
constexpr double kBrowserCornerRadius = 18;
constexpr const char* kLauncherTitle = "Tamberlyne";
constexpr const char* kPrimaryMenuName = "Main Menu";
constexpr const char* kEngineFailure = "The web engine could not be loaded";

}  // namespace

// One open browser window. Members go in reverse order: the title and the binding, then the controller (destroying
// the window and, with it, the root view, which owns the window state), then the accessory's reference.
struct WindowManager::BrowserWindow {
  std::unique_ptr<core::gtk::TamberlyneWindowController> controller;
  std::unique_ptr<design::gtk::ThemeClassBinding> binding;
  std::unique_ptr<BrowserWindowTitle> title;
  updates::gtk::ForceUpdateWindowContent* content = nullptr;  // owned by the window
  chrome::gtk::BrowserRootView* root = nullptr;               // owned by the content
  core::ScopedConnection hideConnection;  // declared after the controller: gone before the window is destroyed
  bool closed = false;
};

WindowManager& WindowManager::shared() {
  static WindowManager manager;
  return manager;
}

WindowManager::WindowManager() = default;
WindowManager::~WindowManager() = default;

void WindowManager::showLauncherWindow(design::ThemeManager& themeManager, const launcher::AppConfiguration& configuration) {
  if (launcherWC_) {
    launcherWC_->close();
    launcherMenuButton_ = nullptr;
    launcherWC_.reset();
  }
  auto launch = [this](const launcher::LaunchRequest& request) {
    // The launcher window may close as a result: not from inside the button's own handler.
    Glib::signal_idle().connect_once([this, request] {
      if (onLaunchRequest) onLaunchRequest(request);
    });
  };
  auto makeForm = [configuration, launch, this] {
    return std::make_unique<launcher::LauncherForm>(configuration, launcherPreferences_, launch);
  };
  auto reportHeight = [this](double height) {
    if (launcherWC_) launcherWC_->fitContentHeight(height);
  };
  auto* root = Gtk::make_managed<launcher::gtk::LauncherRootView>(themeManager, makeForm, reportHeight);
  // The gate never comes down: once the overlay shows, the form and its view model go for good.
  auto content = std::make_unique<updates::gtk::ForceUpdateWindowContent>(updates::ForceUpdateGate::shared(), *root,
                                                                          [root] { root->discardForm(); });
  launcherWC_ = std::make_unique<core::gtk::TamberlyneWindowController>(*content, 500, 530, false, 18);
  launcherWC_->headerBar().add_css_class("tb-titlebar-clear");
  launcherWC_->window()->set_title(kLauncherTitle);
  if (launcherPrimaryMenu_) launcherWC_->headerBar().pack_end(makeLauncherMenuButton());
  launcherContent_ = std::move(content);
  launcherRoot_ = root;
  if (onWindowCreated) onWindowCreated(*launcherWC_->window());
  launcherWC_->show();
  core::CrashReportingManager::shared().logBreadcrumb("window_manager: launcher window shown");
  reportOpenWindowCount();
}

// The launcher has no room for a menu bar: its title bar carries the desktop's primary menu instead.
Gtk::MenuButton& WindowManager::makeLauncherMenuButton() {
  auto* button = Gtk::make_managed<Gtk::MenuButton>();
  button->set_icon_name("open-menu-symbolic");
  button->set_menu_model(launcherPrimaryMenu_);
  button->set_tooltip_text(kPrimaryMenuName);
  button->set_primary(true);  // F10 opens it
  button->add_css_class("flat");
  gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, kPrimaryMenuName, -1);
  launcherMenuButton_ = button;
  return *button;
}

std::unique_ptr<proxy::AuthProxyProviding> WindowManager::proxyProvider(const proxy::ProxyType& type,
                                                                        const launcher::AppConfiguration& configuration) {
  return app::proxyProvider(type, configuration, sources_ ? sources_() : ProxyProviderSources::shared());
}

void WindowManager::makeWebEngineOnceLauncherIsDrawn() {
  Gtk::Window* window = launcherWC_ ? launcherWC_->window() : nullptr;
  auto clock = window ? window->get_frame_clock() : Glib::RefPtr<Gdk::FrameClock>();
  if (!clock) return;  // not on screen: the engine is made with the first browser window
  launcherDrawn_ = clock->signal_paint().connect([this] {
    launcherDrawn_.disconnect();
    engineIdle_ = Glib::signal_idle().connect([this] {
      try {
        webEngine();
      } catch (const std::exception& error) {  // Launch says so too
        TB_LOG_ERROR(std::string("WindowManager: ") + kEngineFailure + ": " + error.what());
      }
      return false;
    }, Glib::PRIORITY_LOW);
  });
}

browser::gtk::WebKitWebEngine& WindowManager::webEngine() {
  if (!webEngine_) webEngine_ = browser::gtk::makeWebKitWebEngine();
  return *webEngine_;
}

void WindowManager::openBrowserWindow(const launcher::LaunchRequest& request, design::ThemeManager& themeManager,
                                      browser::SessionManager& sessionManager,
                                      const launcher::AppConfiguration& configuration) {
  browser::gtk::WebKitWebEngine* engine = nullptr;
  try {
    engine = &webEngine();
  } catch (const std::exception& error) {
    showEngineFailure(error.what());
    return;
  }
  auto state = prepareBrowserWindow(request, *engine, sessionManager, configuration,
                                    sources_ ? sources_() : ProxyProviderSources::shared());
  if (!state) {
    // The launcher stays: it says why nothing opened.
    if (auto* form = launcherRoot_ ? launcherRoot_->form() : nullptr)
      form->form().refuseLaunch(launchRefusal(request.proxyType));
    return;
  }

  auto window = std::make_unique<BrowserWindow>();
  window->root = Gtk::make_managed<chrome::gtk::BrowserRootView>(
      state, *engine, sessionManager,
      chrome::gtk::BrowserRootView::Options{chrome::BrowserMenuBuilder::currentMenu(),
                                            configuration.duplicateTabCounts});
  window->content =
      Gtk::make_managed<updates::gtk::ForceUpdateWindowContent>(updates::ForceUpdateGate::shared(), *window->root);
  window->controller = std::make_unique<core::gtk::TamberlyneWindowController>(
      *window->content, kBrowserWindowWidth, kBrowserWindowHeight, true, kBrowserCornerRadius);
  Gtk::ApplicationWindow* gtkWindow = window->controller->window();
  if (gtkWindow) {
    gtkWindow->add_css_class(std::string(design::StyleSheet::kBrandedClass));
    gtkWindow->add_css_class("tb-browser-window");
    chrome::gtk::BrowserMenuBar::showOn(*gtkWindow);
    window->binding = std::make_unique<design::gtk::ThemeClassBinding>(*gtkWindow, themeManager);
    window->title = std::make_unique<BrowserWindowTitle>(*gtkWindow, state);
    state->setScreenshotSaver(browser::gtk::ScreenshotSaver::forWindow(GTK_WINDOW(gtkWindow->gobj())).asSaver());
    auto& headerBar = window->controller->headerBar();
    headerBar.add_css_class("tb-titlebar-clear");
    Gtk::make_managed<chrome::gtk::BrowserTabStripTitlebarAccessory>(state, themeManager, sessionManager,
                                                                     themeManager.resolvedColorScheme())
        ->addTo(headerBar);
    // A closed window gives its tabs' slots and proxies back: drop it once the close is over.
    window->hideConnection = gtkWindow->signal_hide().connect([this, raw = window.get()] {
      raw->closed = true;
      core::mainLoop().post([this] { forgetClosedBrowserWindows(); });
    });
    if (onWindowCreated) onWindowCreated(*gtkWindow);
  }
  browserWindows_.push_back(std::move(window));

  // The browser window is up before the launcher goes, so the launcher is never the last window closing (which
  // asks whether to quit).
  browserWindows_.back()->controller->show();
  if (launcherWC_) {
    launcherWC_->close();
    launcherMenuButton_ = nullptr;
    launcherWC_.reset();
    launcherRoot_ = nullptr;
    launcherContent_.reset();  // the form and its view model go with their window
  }
  core::CrashReportingManager::shared().logBreadcrumb("window_manager: browser window shown (proxyType=" +
                                                      request.proxyType.connectionCategory() + ")");
  reportOpenWindowCount();
}

// No window opens without an engine: the launcher stays, under an alert that says why.
void WindowManager::showEngineFailure(const std::string& reason) {
  TB_LOG_ERROR(std::string("WindowManager: ") + kEngineFailure + ": " + reason);
  if (engineAlert_) engineAlert_->destroy();
  engineAlert_ = std::make_unique<Gtk::MessageDialog>(kEngineFailure, false, Gtk::MessageType::ERROR,
                                                      Gtk::ButtonsType::OK, true);
  engineAlert_->set_title(kLauncherTitle);
  engineAlert_->set_secondary_text(reason);
  engineAlert_->set_hide_on_close(true);
  if (auto* parent = launcherWC_ ? launcherWC_->window() : nullptr) engineAlert_->set_transient_for(*parent);
  engineAlert_->signal_response().connect([this](int) { engineAlert_->hide(); });
  engineAlert_->present();
}

core::gtk::TamberlyneWindowController* WindowManager::browserWC() const {
  return browserWindows_.empty() ? nullptr : browserWindows_.back()->controller.get();
}

updates::gtk::ForceUpdateWindowContent* WindowManager::browserContent() const {
  return browserWindows_.empty() ? nullptr : browserWindows_.back()->content;
}

std::vector<chrome::gtk::BrowserRootView*> WindowManager::browserRootViews() const {
  std::vector<chrome::gtk::BrowserRootView*> roots;
  for (const auto& window : browserWindows_)
    if (!window->closed) roots.push_back(window->root);
  return roots;
}

void WindowManager::forgetClosedBrowserWindows() {
  for (auto it = browserWindows_.begin(); it != browserWindows_.end();) {
    auto* window = (*it)->controller->window();
    if ((*it)->closed && !(window && window->get_visible())) {
      it = browserWindows_.erase(it);
    } else {
      (*it)->closed = false;
      ++it;
    }
  }
}

void WindowManager::closeAllBrowserWindows() {
  browserWindows_.clear();
}

void WindowManager::reportOpenWindowCount() {
  std::int64_t count = 0;
  if (auto app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
    for (auto* window : app->get_windows()) {
      if (window->get_visible() && !window->get_transient_for()) ++count;
    }
  }
  core::CrashReportingManager::shared().setCustomValue(count, "open_window_count");
}

}  // namespace tamberlyne::app
