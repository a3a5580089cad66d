#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "proxy/ProxyType.h"

namespace tamberlyne::proxy {

// IP addresses: a dotted IPv4 base whose last number is counted up, or the addresses themselves.
struct SequentialIPPattern {
  std::string baseIP;
  std::int64_t startIndex = 0;
  bool operator==(const SequentialIPPattern&) const = default;
};
struct CustomIPPattern {
  std::vector<std::string> ips;
  bool operator==(const CustomIPPattern&) const = default;
};
using IPPattern = std::variant<SequentialIPPattern, CustomIPPattern>;

struct IPGenerationConfig {
  IPPattern ipPattern;
  std::int64_t count = 0;  // not consulted by a custom pattern
  bool operator==(const IPGenerationConfig&) const = default;
};

// Ports: one port every time, consecutive ports, or the ports themselves.
struct StaticPortPattern {
  std::uint16_t port = 0;
  bool operator==(const StaticPortPattern&) const = default;
};
struct SequentialPortPattern {
  std::uint16_t basePort = 0;
  std::int64_t startIndex = 0;
  bool operator==(const SequentialPortPattern&) const = default;
};
struct CustomPortPattern {
  std::vector<std::uint16_t> ports;
  bool operator==(const CustomPortPattern&) const = default;
};
using PortPattern = std::variant<StaticPortPattern, SequentialPortPattern, CustomPortPattern>;

struct PortGenerationConfig {
  PortPattern portPattern;
  std::int64_t count = 0;  // not consulted by a custom pattern
  bool operator==(const PortGenerationConfig&) const = default;
};

// User names: one for all, a base followed by a counter, or a function of the 0-based index.
struct StaticUsernameStrategy {
  std::string username;
  bool operator==(const StaticUsernameStrategy&) const = default;
};
struct SequentialUsernameStrategy {
  std::string base;
  std::int64_t startIndex = 0;
  bool operator==(const SequentialUsernameStrategy&) const = default;
};
struct CustomUsernameStrategy {
  std::function<std::string(std::int64_t)> generator;
  // Functions cannot be compared: two custom strategies count as equal.
  bool operator==(const CustomUsernameStrategy&) const { return true; }
};
using UsernameGenerationStrategy =
    std::variant<StaticUsernameStrategy, SequentialUsernameStrategy, CustomUsernameStrategy>;

// Proxies generated on the device and zipped slot by slot into a fixed list.
struct MultiSlotZipLayout {
  std::string password;
  PortGenerationConfig portGenerationConfig;
  IPGenerationConfig ipGenerationConfig;
  UsernameGenerationStrategy usernameStrategy;
  bool operator==(const MultiSlotZipLayout&) const = default;
};
// Proxies from the pool template that remote configuration publishes under the configuration's id.
struct RemoteConfigPoolLayout {
  bool operator==(const RemoteConfigPoolLayout&) const = default;
};
using VPNConfigurationLayout = std::variant<MultiSlotZipLayout, RemoteConfigPoolLayout>;

// One built-in VPN offering. `id` is also its pool name and the raw value of its VPNType.
struct VPNConfiguration {
  std::string id;
  std::string displayName;
  VPNConfigurationLayout layout;
  bool operator==(const VPNConfiguration&) const = default;
};

// For each configuration in order whose id is a VPN raw value (exact), that VPN type.
std::vector<VPNType> availableVPNTypes(const std::vector<VPNConfiguration>& configurations);
// The display name of the first configuration for the VPN, else the VPN's raw value.
std::string vpnDisplayName(const std::vector<VPNConfiguration>& configurations, VPNType vpn);

}  // namespace tamberlyne::proxy
