/*
 * Reads the built-in VPN document through this reader's manager. registerDefaults installs its
 * default, builtInVPNConfig decodes the active text or falls back to the empty document, and
 * templateForPool looks one pool up in that decoded copy.
 */
#include "proxy/RemoteProxyConfig.h"

#include "core/Logger.h"

namespace tamberlyne::proxy {

void RemoteProxyConfig::registerDefaults(core::RemoteConfigManager& manager) {
  manager.registerDefault(kBuiltInVPNConfigKey, BuiltInVPNConfig::defaultJSON());
}

RemoteProxyConfig& RemoteProxyConfig::shared() {
  static RemoteProxyConfig config;
  return config;
}

BuiltInVPNConfig RemoteProxyConfig::builtInVPNConfig() {
  bool accepted = false;
  // The pool count is logged only when the manager reports the document accepted; otherwise the
  // empty fallback comes back silently.
  auto config = manager().document(kBuiltInVPNConfigKey, BuiltInVPNConfig::empty(), BuiltInVPNConfig::decode,
                                   "Built-in VPN unavailable.", &accepted);
  if (accepted) {
    TB_LOG_INFO("RemoteConfig: builtin_vpn_config loaded - " + std::to_string(config.pools.size()) + " pool(s)");
  }
  return config;
}

std::optional<ProxyPoolTemplate> RemoteProxyConfig::templateForPool(const std::string& name) {
  // Each lookup decodes the document afresh and returns a copy of the template.
  const auto config = builtInVPNConfig();
  const auto it = config.pools.find(name);
  if (it == config.pools.end()) return std::nullopt;
  return it->second;
}

}  // namespace tamberlyne::proxy
