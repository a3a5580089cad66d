#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::updates {

UpdateTargets RemoteConfigUpdateSource::targetsOf(const core::AppUpdateConfig& config) {
  return {config.minimumSupportedVersion, config.minimumSupportedBuildVersion, config.latestVersion,
          config.latestBuildVersion, config.optionalUpdateEnabled};
}

UpdateTargets RemoteConfigUpdateSource::updateTargets() { return targetsOf(manager().appUpdateConfig()); }

bool RemoteConfigUpdateSource::forceUpdateEnabled() { return manager().boolValue(core::kForceUpdateEnabledKey); }

std::optional<std::string> RemoteConfigUpdateSource::manualDownloadURL() { return manager().manualDownloadURL(); }

}  // namespace tamberlyne::updates
