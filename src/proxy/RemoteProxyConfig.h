#pragma once
#include <optional>
#include <string>

#include "core/RemoteConfigManager.h"
#include "proxy/BuiltInVPNConfig.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::proxy {

// Remote key of the built-in VPN's pool templates.
inline constexpr const char* kBuiltInVPNConfigKey = "builtin_vpn_config";

// The proxy engine's view of remote configuration: the "builtin_vpn_config" document and the pool templates in it.
// Reads the manager's active text at each call; a bad document is reported once per text, without its secrets.
class RemoteProxyConfig final : public ProxyPoolTemplateProviding {
 public:
  // Over whichever manager is the shared one at each read.
  RemoteProxyConfig() = default;
  explicit RemoteProxyConfig(core::RemoteConfigManager& manager) : manager_(&manager) {}

  // Registers the document's default (schema 1, no pools). Start-up calls it before the first fetch.
  static void registerDefaults(core::RemoteConfigManager& manager);

  // The process's reader, over the shared manager.
  static RemoteProxyConfig& shared();

  // The decoded document, or the empty one.
  BuiltInVPNConfig builtInVPNConfig();
  // The pool of that exact name, or none.
  std::optional<ProxyPoolTemplate> templateForPool(const std::string& name) override;

 private:
  core::RemoteConfigManager& manager() { return manager_ ? *manager_ : core::RemoteConfigManager::shared(); }
  core::RemoteConfigManager* manager_ = nullptr;
};

}  // namespace tamberlyne::proxy
