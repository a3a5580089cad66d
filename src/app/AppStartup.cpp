/*
 * Configures crash reporting and analytics, then passes the account key to both once its look-up
 * answers, or clears it when no look-up is set. Next it queues the launch task and the first
 * window on the main loop. The launch task waits for the remote configuration, applies its
 * collection switches and flag summary, and then applies the update policy before calling `done`.
 */
#include "app/AppStartup.h"

#include "core/AnalyticsManager.h"
#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "core/MainLoop.h"

namespace tamberlyne::app {

void AppStartup::start() {
  auto& crash = core::CrashReportingManager::shared();
  crash.configure();
  core::AnalyticsManager::configure();

  // Both telemetry services get the same key; the lambda captures nothing, so it stays usable
  // whenever the look-up answers.
  const auto setUserIDs = [](const std::optional<std::string>& accountKey) {
    core::CrashReportingManager::shared().setUserID(accountKey);
    core::AnalyticsManager::setUserID(accountKey);
  };
  if (services_.lookUpAccountKey) {
    services_.lookUpAccountKey(setUserIDs);
  } else {
    // Without a look-up, both identifiers are set to none at once.
    setUserIDs(std::nullopt);
  }

  crash.logBreadcrumb("app: launch started");
  // The launch task is queued before the first window; both run after start-up returns.
  core::mainLoop().post([this] { runLaunchTasks(); });
  TB_LOG_INFO("App initializing - Environment: Production");
  TB_LOG_DEBUG("ThemeManager initialized");
  core::mainLoop().post([this] {
    if (services_.presentInitialWindow) services_.presentInitialWindow();
  });
}

void AppStartup::runLaunchTasks(std::function<void()> done) {
  services_.fetchRemoteConfig([this, done = std::move(done)] {
    // The flags are read only inside the fetch callback, so they come from the activated
    // configuration.
    const auto flags = services_.featureFlags();
    core::CrashReportingManager::shared().setCollectionEnabled(flags.crashReportingEnabled);
    core::AnalyticsManager::setCollectionEnabled(flags.analyticsEnabled);
    core::CrashReportingManager::shared().setCustomValue(flags.enabledFlagsSummary, "active_feature_flags");
    if (services_.applyUpdatePolicy) services_.applyUpdatePolicy();
    if (done) done();
  });
}

}  // namespace tamberlyne::app
