#include "app/gtk/Tamberlyne.h"

#include "app/gtk/WindowManager.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "chrome/MenuItemConfiguration.h"
#include "core/ApplicationTermination.h"
#include "core/CrashReportingManager.h"
#include "core/GLibMainLoop.h"
#include "core/HttpTransport.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "core/PreferencesStore.h"
#include "core/RemoteConfigManager.h"
#include "core/SecretStore.h"
#include "core/ServicesConfig.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/ThemeStyleProvider.h"
#include "launcher/PremiumProxySource.h"
#include "proxy/PremiumProxyRepository.h"
#include "proxy/RemoteProxyConfig.h"
#include "updates/AppUpdateCoordinator.h"
#include "updates/AppUpdatePolicy.h"
#include "updates/ForceUpdateGate.h"
#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::app {
namespace {

// Addresses opened outside the program go to the desktop's default browser, http and https only.
void openExternalAddress(const std::string& address) {
  const auto scheme = Glib::uri_parse_scheme(address);
  if (scheme != "http" && scheme != "https") return;
  try {
    Gio::AppInfo::launch_default_for_uri(address);
  } catch (const Glib::Error& error) {
    TB_LOG_ERROR("Cannot open the address in the default browser: " + std::string(error.what()));
  }
}

void stepDone(const char* name) {
  if (Tamberlyne::stepObserver) Tamberlyne::stepObserver(name);
}

}  // namespace

Tamberlyne::Tamberlyne(Glib::RefPtr<Gtk::Application> application) : application_(std::move(application)) {
  // The main loop outlives this object: a worker finishing during teardown may still post to it.
  static core::GLibMainLoop mainLoop;
  core::setMainLoop(&mainLoop);
  core::ServicesConfig::current();  // read the services file once, before any client is used
  stepDone("services file");
  core::CrashReportingManager::localReporter().installFatalSignalHandler();
  stepDone("crash handler");

  // 1. The application delegate: every quit request goes through it.
  preferences_ = std::make_unique<core::UserDefaultsKeyValueStore>();
  stepDone("preferences");
  appDelegate_ = std::make_unique<core::gtk::AppDelegate>(*preferences_, [this] { terminate(); });
  core::setApplicationTerminationHandler([this] { appDelegate_->applicationShouldTerminate(); });
  WindowManager::shared().onWindowCreated = [this](Gtk::Window& window) { appDelegate_->watchWindow(window); };

  // 2-4. The palettes and the theme manager over the standard preferences.
  auto light = std::make_shared<design::TamberlyneLightTheme>();
  auto dark = std::make_shared<design::TamberlyneDarkTheme>();
  design::gtk::ThemeStyleProvider::install(*light, *dark);
  stepDone("stylesheet");
  appearanceHost_ = std::make_unique<design::gtk::GtkAppearanceHost>();
  themeManager_ = std::make_unique<design::ThemeManager>(light, dark, *preferences_, appearanceHost_.get());
  stepDone("theme manager");

  // 5. The built-in configuration and the one session-slot allocator.
  sessionManager_ = std::make_unique<browser::SessionManager>(launcher::AppConfiguration::production().maxBrowserTabs);
  // The launcher's "Launch" opens a browser window for its request.
  WindowManager::shared().onLaunchRequest = [this](const launcher::LaunchRequest& request) {
    WindowManager::shared().openBrowserWindow(request, *themeManager_, *sessionManager_,
                                              launcher::AppConfiguration::production());
  };
  // The web engine (its relay, and WebKit's network process that closing the default session starts) is made by the
  // window manager with the first browser window: nothing of it is needed while only the launcher shows.

  // 6-8. The updater, started at once, with its delegate; the gate and the coordinator hold it weakly.
  updaterDelegate_ = std::make_unique<updates::AppUpdaterDelegate>();
  // Every check ends in an answer the user sees.
  updateAnswerDialog_ = std::make_unique<updates::gtk::UpdateAnswerDialog>();
  updateAnswer_ = std::make_unique<updates::UpdateCheckAnswerDelegate>(*updaterDelegate_);
  updateAnswer_->setShow([this](const updates::UpdateCheckAnswer& answer) { updateAnswerDialog_->show(answer); });
  updaterController_ = updates::FeedUpdater::makeDefault(*updateAnswer_);
  updaterController_->setPageOpener(openExternalAddress);
  updaterController_->start();
  stepDone("updater");
  updates::ForceUpdateGate::shared().setURLOpener(openExternalAddress);
  updates::ForceUpdateGate::shared().updaterController = updaterController_;
  // "Update Now" once the updater is gone answers as a failed check does, though no cycle ran.
  updates::ForceUpdateGate::shared().setCheckFailureReporter(
      [this](const updates::UpdaterError& error) { updateAnswer_->checkCouldNotStart(error); });
  updates::AppUpdateCoordinator::shared().updaterController = updaterController_;
  installActions();
  installSettingsAction();
  WindowManager::shared().setLauncherPrimaryMenu(launcherPrimaryMenu());
  stepDone("menus and actions");

  // 9. The remote-configuration client, with every default registered before the first fetch.
  auto& remoteConfig = core::RemoteConfigManager::shared();
  remoteConfig.registerDefault(core::kMenuConfigKey, chrome::menuConfigDefaultJSON());
  proxy::RemoteProxyConfig::registerDefaults(remoteConfig);
  updates::RemoteConfigUpdateSource::registerDefaults(remoteConfig);
  stepDone("remote configuration");

  startup_ = std::make_unique<AppStartup>(startupServices());
  startup_->start();
  stepDone("telemetry and launch task");
}

Tamberlyne::~Tamberlyne() {
  // Workers must not outlive the services they report to: end their transfers, then join them.
  applicationMenu_.reset();
  // Browser windows hold slots of the session manager and views of the engine: they go before both.
  WindowManager::shared().closeAllBrowserWindows();
  WindowManager::shared().setWebEngine(nullptr);
  core::CurlHttpTransport::abortAllTransfers();
  proxy::PremiumProxyRepository::shared().shutdown();
  updaterController_.reset();
  updates::ForceUpdateGate::shared().setCheckFailureReporter(nullptr);
  core::setApplicationTerminationHandler(nullptr);
  WindowManager::shared().onWindowCreated = nullptr;
  WindowManager::shared().onLaunchRequest = nullptr;
  WindowManager::shared().setLauncherPrimaryMenu({});
}

void Tamberlyne::installActions() {
  auto quit = Gio::SimpleAction::create("quit");
  quit->signal_activate().connect([this](const Glib::VariantBase&) { appDelegate_->applicationShouldTerminate(); });
  application_->add_action(quit);
  application_->set_accels_for_action("app.quit", {"<Primary>q"});

  // The menu commands, About and "Check for Updates…", and the menu bar with Quit at the end of File.
  shortcutsFlag_ = std::make_unique<chrome::RemoteShortcutsFlag>(core::RemoteConfigManager::shared());
  applicationMenu_ = std::make_unique<chrome::gtk::ApplicationMenu>(
      application_, chrome::gtk::ApplicationMenu::Services{browser::ActiveBrowserStateProvider::shared(),
                                                           *shortcutsFlag_, updaterController_, openExternalAddress});
  applicationMenu_->menuBar().applicationSection()->append("Quit", "app.quit");
}

// "Settings", Ctrl+,: one settings window, brought to the front when it is already open.
void Tamberlyne::installSettingsAction() {
  settingsWindow_ = std::make_unique<launcher::gtk::SettingsWindowPresenter>(launcher::gtk::SettingsServices{
      *themeManager_, *preferences_, core::SecretStore::standard(),
      [] { launcher::PremiumProxySource::shared().refreshPremiumProxies({}); }});
  settingsWindow_->onWindowCreated = [this](Gtk::Window& window) { appDelegate_->watchWindow(window); };
  auto settings = Gio::SimpleAction::create("settings");
  settings->signal_activate().connect([this](const Glib::VariantBase&) { settingsWindow_->present(); });
  application_->add_action(settings);
  application_->set_accels_for_action("app.settings", {"<Primary>comma"});
  // In the menu bar's application section, before Quit.
  applicationMenu_->menuBar().applicationSection()->prepend("Settings", "app.settings");
}

// The launcher's primary menu: the application's own items, which browser windows carry in their menu bar.
Glib::RefPtr<Gio::Menu> Tamberlyne::launcherPrimaryMenu() const {
  auto menu = Gio::Menu::create();
  auto settings = Gio::Menu::create();
  settings->append("Settings…", "app.settings");
  menu->append_section(settings);
  auto about = Gio::Menu::create();
  about->append(updates::gtk::CheckForUpdatesView::kTitle,
                std::string("app.") + updates::gtk::CheckForUpdatesView::kActionName);
  about->append("About Tamberlyne", "app." + chrome::specFor(chrome::BrowserCommand::about).actionName);
  menu->append_section(about);
  auto quit = Gio::Menu::create();
  quit->append("Quit Tamberlyne", "app.quit");
  menu->append_section(quit);
  return menu;
}

StartupServices Tamberlyne::startupServices() {
  StartupServices s;
  s.lookUpAccountKey = [](core::SecretStore::AccountKeyAnswer done) {
    core::SecretStore::standard().lookUpAccountKey(std::move(done));
  };
  s.fetchRemoteConfig = [](std::function<void()> done) {
    core::RemoteConfigManager::shared().fetchRemoteConfig(std::move(done));
  };
  s.featureFlags = [] {
    const auto flags = core::RemoteConfigManager::shared().featureFlagsConfig();
    return StartupFeatureFlags{flags.crashReportingEnabled, flags.analyticsEnabled, flags.enabledFlagsSummary()};
  };
  s.applyUpdatePolicy = [] {
    updates::AppUpdateCoordinator::shared().applyUpdateDecision(
        updates::AppUpdatePolicy::evaluate(core::RemoteConfigManager::shared()));
  };
  s.presentInitialWindow = [this] {
    themeManager_->applyAppearanceToAllWindows(themeManager_->mode.get());
    WindowManager::shared().showLauncherWindow(*themeManager_, launcher::AppConfiguration::production());
    WindowManager::shared().makeWebEngineOnceLauncherIsDrawn();
  };
  return s;
}

void Tamberlyne::terminate() {
  for (auto* window : application_->get_windows()) window->hide();
  application_->release();
  application_->quit();
}

}  // namespace tamberlyne::app
