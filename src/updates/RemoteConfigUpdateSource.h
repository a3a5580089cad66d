#pragma once
#include <optional>
#include <string>

#include "core/RemoteConfigManager.h"
#include "updates/AppUpdateConfig.h"
#include "updates/UpdateConfigSource.h"

namespace tamberlyne::updates {

// Remote keys of the update configuration.
inline constexpr const char* kAppUpdateConfigKey = "app_update_config";
inline constexpr const char* kForceUpdateEnabledKey = "force_update_enabled";

// The update configuration as remote configuration holds it: the "app_update_config" document (or its fallback),
// the "force_update_enabled" switch and the manual download rule.
class RemoteConfigUpdateSource final : public UpdateConfigSource {
 public:
  // Over whichever manager is the shared one at each read.
  RemoteConfigUpdateSource() = default;
  explicit RemoteConfigUpdateSource(core::RemoteConfigManager& manager) : manager_(&manager) {}

  // Registers the defaults of the two keys: the bundle's fallback document and the switch off. Start-up calls it
  // before the first fetch.
  static void registerDefaults(core::RemoteConfigManager& manager);

  UpdateTargets updateTargets() override;
  bool forceUpdateEnabled() override;
  // The document's download address when the last fetch succeeded and it is an http or https address (trimmed);
  // otherwise the bundle's.
  std::optional<std::string> manualDownloadURL() override;

  // The decoded document, or the fallback; a bad document is reported once per text.
  AppUpdateConfig appUpdateConfig();
  static UpdateTargets targetsOf(const AppUpdateConfig& config);

 private:
  core::RemoteConfigManager& manager() { return manager_ ? *manager_ : core::RemoteConfigManager::shared(); }
  core::RemoteConfigManager* manager_ = nullptr;
};

}  // namespace tamberlyne::updates
