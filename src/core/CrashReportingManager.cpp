/*
 * Routes the process's crash-reporting calls to one CrashReporter, by default a lazily built
 * LocalCrashReporter writing under the state folder's crash directory. A test override, while set,
 * is returned by every shared() call instead.
 */
#include "core/CrashReportingManager.h"

#include "core/AnalyticsManager.h"
#include "core/Bundle.h"
#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {
CrashReportingManager* gOverride = nullptr;
}

LocalCrashReporter& CrashReportingManager::localReporter() {
  // Built on first use, so the state folder is resolved at that moment.
  static LocalCrashReporter reporter(stateDirectory() / "crash");
  return reporter;
}

CrashReportingManager& CrashReportingManager::shared() {
  if (gOverride) return *gOverride;
  static CrashReportingManager manager(localReporter());
  return manager;
}

void CrashReportingManager::setSharedForTesting(CrashReportingManager* manager) { gOverride = manager; }

void CrashReportingManager::configure() {
  // Collection is switched on unconditionally here; a later setCollectionEnabled from the remote
  // flag can switch it off.
  crashReporter_.setCollectionEnabled(true);
  crashReporter_.setCustomValue("Production", "app_environment");
  crashReporter_.setCustomValue(Bundle::main().appVersion(), "app_version");
  crashReporter_.setCustomValue(currentBuildNumber(), "build_number");
  TB_LOG_INFO("CrashReportingManager configured - collection enabled");
}

void CrashReportingManager::setCollectionEnabled(bool enabled) {
  crashReporter_.setCollectionEnabled(enabled);
  TB_LOG_INFO(std::string("CrashReportingManager: remote flag applied - collection enabled = ") +
              (enabled ? "true" : "false"));
}

void CrashReportingManager::setCustomValue(const nlohmann::json& value, const std::string& key) {
  crashReporter_.setCustomValue(value, key);
}

void CrashReportingManager::setUserID(const std::optional<std::string>& accountKey) {
  // A missing identifier becomes the empty text, because the reporter takes a plain string.
  crashReporter_.setUserID(telemetryUserID(accountKey).value_or(""));
}

void CrashReportingManager::recordNonFatal(const NonFatalError& error) {
  crashReporter_.record(error);
  // The log line is written even when collection is off and the reporter records nothing.
  TB_LOG_ERROR("Non-fatal recorded: " + error.localizedDescription);
}

void CrashReportingManager::logBreadcrumb(const std::string& text) { crashReporter_.log(text); }

}  // namespace tamberlyne::core
