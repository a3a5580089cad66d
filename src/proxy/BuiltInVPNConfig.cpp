/*
 * Decodes the built-in VPN document into pool templates keyed by name, and produces its default
 * text.
 */
#include "proxy/BuiltInVPNConfig.h"

namespace tamberlyne::proxy {

const BuiltInVPNConfig& BuiltInVPNConfig::empty() {
  static const BuiltInVPNConfig value;
  return value;
}

BuiltInVPNConfig BuiltInVPNConfig::decode(const nlohmann::json& document) {
  const core::JsonObjectReader root(document, "");
  BuiltInVPNConfig config;
  config.schemaVersion = root.optionalInt64("schemaVersion", 1);
  if (const auto pools = root.optionalObject("pools")) {
    std::size_t position = 0;
    // nlohmann::json keeps object keys sorted, so position N is the Nth name in sorted order; a
    // pool that fails to decode throws out of the whole decode.
    for (const auto& [name, pool] : pools->json().items()) {
      // Pool names come from the input; error texts name the pool by position.
      const core::JsonObjectReader reader(pool, "pools[" + std::to_string(position++) + "]");
      config.pools.emplace(name, ProxyPoolTemplate::decode(reader));
    }
  }
  return config;
}

std::string BuiltInVPNConfig::defaultJSON() {
  // ordered_json keeps schemaVersion ahead of pools in the printed text.
  nlohmann::ordered_json text;
  text["schemaVersion"] = 1;
  text["pools"] = nlohmann::ordered_json::object();
  return text.dump(2);
}

}  // namespace tamberlyne::proxy
