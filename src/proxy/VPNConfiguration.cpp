/*
 * Maps built-in VPN configurations to VPN types and display names by matching each configuration's
 * id with a type's raw string.
 */
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::proxy {

std::vector<VPNType> availableVPNTypes(const std::vector<VPNConfiguration>& configurations) {
  std::vector<VPNType> types;
  for (const auto& configuration : configurations) {
    // Ids naming no VPN type are skipped; order and duplicates are kept.
    if (auto vpn = vpnTypeFromString(configuration.id)) types.push_back(*vpn);
  }
  return types;
}

std::string vpnDisplayName(const std::vector<VPNConfiguration>& configurations, VPNType vpn) {
  const auto raw = toString(vpn);
  for (const auto& configuration : configurations) {
    // The first match wins.
    if (configuration.id == raw) return configuration.displayName;
  }
  return raw;
}

}  // namespace tamberlyne::proxy
