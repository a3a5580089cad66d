#pragma once
#include "core/RemoteConfigManager.h"
#include "updates/UpdateConfigSource.h"

namespace tamberlyne::updates {

// The update configuration as remote configuration holds it: the "app_update_config" document (or its fallback),
// the "force_update_enabled" switch and the manual download rule.
class RemoteConfigUpdateSource final : public UpdateConfigSource {
 public:
  // Over whichever manager is the shared one at each read.
  RemoteConfigUpdateSource() = default;
  explicit RemoteConfigUpdateSource(core::RemoteConfigManager& manager) : manager_(&manager) {}

  UpdateTargets updateTargets() override;
  bool forceUpdateEnabled() override;
  std::optional<std::string> manualDownloadURL() override;

  static UpdateTargets targetsOf(const core::AppUpdateConfig& config);

 private:
  core::RemoteConfigManager& manager() { return manager_ ? *manager_ : core::RemoteConfigManager::shared(); }
  core::RemoteConfigManager* manager_ = nullptr;
};

}  // namespace tamberlyne::updates
