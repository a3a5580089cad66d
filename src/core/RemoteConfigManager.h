#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/AppUpdateConfig.h"
#include "core/EndpointsConfig.h"
#include "core/FeatureFlagsConfig.h"
#include "core/Published.h"
#include "core/RemoteConfigClient.h"
#include "proxy/BuiltInVPNConfig.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::core {

// Remote keys.
inline constexpr const char* kBuiltInVPNConfigKey = "builtin_vpn_config";
inline constexpr const char* kEndpointsConfigKey = "endpoints_config";
inline constexpr const char* kFeatureFlagsConfigKey = "feature_flags_config";
inline constexpr const char* kAppUpdateConfigKey = "app_update_config";
inline constexpr const char* kMenuConfigKey = "menu_config";
inline constexpr const char* kForceUpdateEnabledKey = "force_update_enabled";

// The one holder of remote configuration. It registers the defaults of every key it reads at construction, fetches
// and activates on request, and turns the active texts into typed documents with built-in fallbacks. A document is
// decoded once per active text, so a bad one is reported once, not on every read. Main loop only.
class RemoteConfigManager final : public proxy::ProxyPoolTemplateProviding {
 public:
  explicit RemoteConfigManager(std::unique_ptr<RemoteConfigClient> client);
  ~RemoteConfigManager() override;

  // The process's manager, over the HTTP client for the services file's address, made on first use; or the one a
  // test installed.
  static RemoteConfigManager& shared();
  static void setSharedForTesting(RemoteConfigManager* manager);

  // Registers one more default (start-up registers "menu_config"); call before the first fetch.
  void registerDefault(const std::string& key, RemoteValue value);

  // Fetches and activates; the completion runs on the main loop when the client has finished. Never fails:
  // a failure is published in lastFetchError and the active values (or defaults) stay in force.
  void fetchRemoteConfig(std::function<void()> completion = {});

  Published<std::optional<RemoteFetchStatus>> lastFetchStatus;
  Published<std::optional<RemoteConfigError>> lastFetchError;

  FeatureFlagsConfig featureFlagsConfig();
  EndpointsConfig endpointsConfig();
  AppUpdateConfig appUpdateConfig();
  proxy::BuiltInVPNConfig builtInVPNConfig();
  std::optional<proxy::ProxyPoolTemplate> templateForPool(const std::string& name) override;

  // The contact page of the maker's website; none only when the base address does not form an address.
  std::optional<std::string> contactUsURL();
  // The manual download address of the forced-update screen, or none.
  std::optional<std::string> manualDownloadURL();

  // Raw values, e.g. the "force_update_enabled" switch that the update policy reads.
  bool boolValue(const std::string& key) const;
  std::string stringValue(const std::string& key) const;
  RemoteConfigClient& remoteConfig() { return *client_; }

 private:
  template <typename T>
  struct Cached {
    std::optional<std::pair<std::string, T>> entry;
  };
  template <typename T, typename Decode>
  T readDocument(const char* key, Cached<T>& cache, const T& fallback, Decode decode, const char* consequence,
                 bool* acceptedNow = nullptr);

  std::unique_ptr<RemoteConfigClient> client_;
  Cached<FeatureFlagsConfig> flagsCache_;
  Cached<EndpointsConfig> endpointsCache_;
  Cached<AppUpdateConfig> appUpdateCache_;
  Cached<proxy::BuiltInVPNConfig> builtInVPNConfigCache_;
};

}  // namespace tamberlyne::core
