/*
 * Builds the application's process-wide services in order under the GTK application. First come
 * the main loop, the services file and the fatal-signal handler. Then the preferences and the
 * application delegate that quit requests go through, the themes, the session-slot allocator and
 * the quit action. Last are the remote-configuration defaults and the start-up sequence. The
 * destructor clears the hooks that capture this object. `terminate` is the delegate's final step:
 * it hides every window and lets the application quit.
 */
#include "app/Tamberlyne.h"

#include "app/WindowManager.h"
#include "chrome/MenuItemConfiguration.h"
#include "core/AppConfiguration.h"
#include "core/RemoteConfigManager.h"
#include "core/ApplicationTermination.h"
#include "core/CrashReportingManager.h"
#include "core/HttpTransport.h"
#include "core/MainLoop.h"
#include "core/PreferencesStore.h"
#include "core/SecretStore.h"
#include "core/ServicesConfig.h"
#include "design/TamberlyneDarkTheme.h"
#include "proxy/PremiumProxyRepository.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::app {

Tamberlyne::Tamberlyne(Glib::RefPtr<Gtk::Application> application) : application_(std::move(application)) {
  // Set first, so anything below that posts to the main loop finds it.
  core::setMainLoop(&mainLoop_);
  core::ServicesConfig::current();  // read the services file once, before any client is used
  core::CrashReportingManager::localReporter().installFatalSignalHandler();

  // 1. The application delegate: every quit request goes through it.
  preferences_ = std::make_unique<core::UserDefaultsKeyValueStore>();
  // The delegate is given `terminate` as its way to end the run.
  appDelegate_ = std::make_unique<core::gtk::AppDelegate>(*preferences_, [this] { terminate(); });
  // Process-wide quit requests are routed into the delegate, and each window the window manager
  // creates is handed to it to watch.
  core::setApplicationTerminationHandler([this] { appDelegate_->applicationShouldTerminate(); });
  WindowManager::shared().onWindowCreated = [this](Gtk::Window& window) { appDelegate_->watchWindow(window); };

  // 2-4. The palettes and the theme manager over the standard preferences.
  auto light = std::make_shared<design::TamberlyneLightTheme>();
  auto dark = std::make_shared<design::TamberlyneDarkTheme>();
  // The styles are installed before the theme manager is built over the same palettes.
  design::gtk::ThemeStyleProvider::install(*light, *dark);
  appearanceHost_ = std::make_unique<design::gtk::GtkAppearanceHost>();
  themeManager_ = std::make_unique<design::ThemeManager>(light, dark, *preferences_, appearanceHost_.get());
  // 5. The built-in configuration and the one session-slot allocator.
  sessionManager_ = std::make_unique<browser::SessionManager>(core::AppConfiguration::production().maxBrowserTabs);
  installActions();

  // 9. The remote-configuration client, with every default registered before the first fetch.
  core::RemoteConfigManager::shared().registerDefault(core::kMenuConfigKey, chrome::menuConfigDefaultJSON());

  // Start-up comes last, so the remote configuration defaults, the theme manager and the window
  // manager it calls into already exist.
  startup_ = std::make_unique<AppStartup>(startupServices());
  startup_->start();
}

Tamberlyne::~Tamberlyne() {
  // Workers must not outlive the services they report to: end their transfers, then join them.
  core::CurlHttpTransport::abortAllTransfers();
  proxy::PremiumProxyRepository::shared().shutdown();
  // These hooks capture this object and are cleared so nothing calls into it after destruction.
  core::setApplicationTerminationHandler(nullptr);
  WindowManager::shared().onWindowCreated = nullptr;
}

void Tamberlyne::installActions() {
  auto quit = Gio::SimpleAction::create("quit");
  // The quit action and Ctrl+Q ask the delegate rather than quitting directly.
  quit->signal_activate().connect([this](const Glib::VariantBase&) { appDelegate_->applicationShouldTerminate(); });
  application_->add_action(quit);
  application_->set_accels_for_action("app.quit", {"<Primary>q"});
}

StartupServices Tamberlyne::startupServices() {
  StartupServices s;
  s.readAccountKey = [] { return core::SecretStore::standard().accountKey(); };
  s.fetchRemoteConfig = [](std::function<void()> done) {
    core::RemoteConfigManager::shared().fetchRemoteConfig(std::move(done));
  };
  s.featureFlags = [] {
    const auto flags = core::RemoteConfigManager::shared().featureFlagsConfig();
    return StartupFeatureFlags{flags.crashReportingEnabled, flags.analyticsEnabled, flags.enabledFlagsSummary()};
  };
  s.evaluateUpdatePolicy = [] { return StartupUpdateDecision::none; };
  s.updaterRegistered = [] { return false; };
  s.activateForcedUpdateGate = [](bool, const std::string&) {};
  s.presentInitialWindow = [this] {
    // The current appearance mode is applied to all windows before the launcher is shown.
    themeManager_->applyAppearanceToAllWindows(themeManager_->mode.get());
    WindowManager::shared().showLauncherWindow(*themeManager_, core::AppConfiguration::production());
  };
  return s;
}

void Tamberlyne::terminate() {
  // Windows are hidden first, then the application's hold is released so that quit can end the
  // run.
  for (auto* window : application_->get_windows()) window->hide();
  application_->release();
  application_->quit();
}

}  // namespace tamberlyne::app
