#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::proxy {

// The "builtin_vpn_config" document: the built-in VPN's pool templates by pool name.
struct BuiltInVPNConfig {
  static constexpr std::int64_t kMaxSchemaVersion = 1;

  std::int64_t schemaVersion = 1;
  std::map<std::string, ProxyPoolTemplate> pools;

  // Schema 1 and no pools: what is used for a blank, undecodable or newer document.
  static const BuiltInVPNConfig& empty();
  // Decodes the document; one refused pool refuses the whole document. Throws core::DecodeFailure.
  static BuiltInVPNConfig decode(const nlohmann::json& document);
  // The registered default text: schema 1 with an empty "pools" object.
  static std::string defaultJSON();

  bool operator==(const BuiltInVPNConfig&) const = default;
};

}  // namespace tamberlyne::proxy
