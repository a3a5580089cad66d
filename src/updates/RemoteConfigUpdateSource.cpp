/*
 * Reads the update configuration through the remote configuration manager: the decoded
 * "app_update_config" document, the force switch, and a manual download address picked from the
 * document or the bundle. The manager is the one given at construction, or the shared one looked
 * up at each read.
 */
#include "updates/RemoteConfigUpdateSource.h"

#include "core/HttpTransport.h"
#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::updates {
namespace {

bool isWebAddress(const std::string& text) {
  const auto parts = core::parseUrlParts(text);
  // An http or https address with an empty host is refused as well.
  return parts && !parts->host.empty() && (parts->scheme == "http" || parts->scheme == "https");
}

}  // namespace

void RemoteConfigUpdateSource::registerDefaults(core::RemoteConfigManager& manager) {
  manager.registerDefault(kAppUpdateConfigKey, AppUpdateConfig::defaultJSON());
  manager.registerDefault(kForceUpdateEnabledKey, false);
}

UpdateTargets RemoteConfigUpdateSource::targetsOf(const AppUpdateConfig& config) {
  return {config.minimumSupportedVersion, config.minimumSupportedBuildVersion, config.latestVersion,
          config.latestBuildVersion, config.optionalUpdateEnabled};
}

AppUpdateConfig RemoteConfigUpdateSource::appUpdateConfig() {
  // The manager decodes the document with AppUpdateConfig::decode and yields
  // AppUpdateConfig::fallback() when it cannot.
  return manager().document(kAppUpdateConfigKey, AppUpdateConfig::fallback(), AppUpdateConfig::decode,
                            "Falling back to legacy keys.");
}

UpdateTargets RemoteConfigUpdateSource::updateTargets() { return targetsOf(appUpdateConfig()); }

bool RemoteConfigUpdateSource::forceUpdateEnabled() { return manager().boolValue(kForceUpdateEnabledKey); }

std::optional<std::string> RemoteConfigUpdateSource::manualDownloadURL() {
  // Any fetch error sends the choice straight to the bundle's address, before the document is
  // read.
  if (manager().lastFetchError.get()) {
    TB_LOG_WARNING("RemoteConfig: fetch failed — using Info.plist MACOS_DOWNLOAD_URL for manual download");
    return infoPlistManualDownloadURL();
  }
  // An address padded with spaces or newlines comes back without them, and one made only of
  // whitespace counts as empty.
  const auto text = core::trimWhitespaceAndNewlines(appUpdateConfig().macOSDownloadURL);
  if (text.empty()) {
    TB_LOG_WARNING("RemoteConfig: macOSDownloadURL empty — using Info.plist MACOS_DOWNLOAD_URL");
    return infoPlistManualDownloadURL();
  }
  if (!isWebAddress(text)) {
    TB_LOG_WARNING("RemoteConfig: macOSDownloadURL invalid — using Info.plist MACOS_DOWNLOAD_URL");
    return infoPlistManualDownloadURL();
  }
  return text;
}

}  // namespace tamberlyne::updates
