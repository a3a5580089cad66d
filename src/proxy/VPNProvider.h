#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proxy/AuthProxy.h"
#include "proxy/ProxyPoolTemplate.h"
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::proxy {

// Turns the built-in VPN's configuration into a proxy provider for a region. Stateless: every call reads the
// configurations and the template source afresh. The template source must outlive this object.
class VPNProvider {
 public:
  VPNProvider(std::vector<VPNConfiguration> configurations, ProxyPoolTemplateProviding& templateProvider);

  // The first configuration whose id is exactly "vpn1".
  std::optional<VPNConfiguration> vpnConfiguration() const;
  // A new provider with fresh state, or none (with a warning when the configuration or its pool is missing).
  std::unique_ptr<AuthProxyProviding> makeProxyProvider(RegionType region) const;
  // Whether the built-in VPN can give proxies at all; never logs.
  bool isVPNAvailable() const;

 private:
  std::vector<VPNConfiguration> configurations_;
  ProxyPoolTemplateProviding& templateProvider_;
};

// The generated addresses, ports and user names zipped position by position (as long as the shorter list).
std::vector<AuthProxy> makeSlotProxies(const std::string& password, const PortGenerationConfig& ports,
                                       const IPGenerationConfig& ips, const UsernameGenerationStrategy& usernames);

}  // namespace tamberlyne::proxy
