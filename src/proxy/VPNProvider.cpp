/*
 * Builds a proxy provider for the built-in VPN from the configuration whose id is kVPNID. A
 * MultiSlotZipLayout is expanded locally into a fixed list of proxies rotated linearly. Any other
 * layout is resolved through the template provider's pool for that id, which gives a templated
 * provider for the requested region. isVPNAvailable follows the same two branches without logging
 * or building anything.
 */
#include "proxy/VPNProvider.h"

#include "core/Logger.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/ProxyGenerators.h"
#include "proxy/TemplatedAuthProxyProvider.h"
#include "proxy/UsernameGenerator.h"

namespace tamberlyne::proxy {
namespace {
constexpr const char* kVPNID = "vpn1";
}

VPNProvider::VPNProvider(std::vector<VPNConfiguration> configurations, ProxyPoolTemplateProviding& templateProvider)
    : configurations_(std::move(configurations)), templateProvider_(templateProvider) {}

std::optional<VPNConfiguration> VPNProvider::vpnConfiguration() const {
  for (const auto& configuration : configurations_) {
    // The first match wins, so a later configuration with the same id is never seen; the match is
    // returned by value.
    if (configuration.id == kVPNID) return configuration;
  }
  return std::nullopt;
}

std::unique_ptr<AuthProxyProviding> VPNProvider::makeProxyProvider(RegionType region) const {
  const auto configuration = vpnConfiguration();
  if (!configuration) {
    TB_LOG_WARNING(std::string("VPNProvider: no configuration for ") + kVPNID);
    return nullptr;
  }
  // The zip layout never consults the template provider, so it yields proxies even when the remote
  // configuration has no pool for this id.
  if (const auto* zip = std::get_if<MultiSlotZipLayout>(&configuration->layout)) {
    auto proxies =
        makeSlotProxies(zip->password, zip->portGenerationConfig, zip->ipGenerationConfig, zip->usernameStrategy);
    // When nothing can be paired, for example because no addresses were generated, no provider is
    // returned rather than one with nothing to rotate.
    if (proxies.empty()) return nullptr;
    return std::make_unique<ListAuthProxyProvider>(std::move(proxies), ProxyRotationType::linear);
  }
  auto pool = templateProvider_.templateForPool(configuration->id);
  if (!pool) {
    TB_LOG_WARNING("VPNProvider: Remote Config has no usable pool for " + configuration->id);
    return nullptr;
  }
  // The region only reaches the templated branch; the zip branch above ignores it.
  return std::make_unique<TemplatedAuthProxyProvider>(std::move(*pool), region);
}

bool VPNProvider::isVPNAvailable() const {
  const auto configuration = vpnConfiguration();
  if (!configuration) return false;
  if (std::holds_alternative<MultiSlotZipLayout>(configuration->layout)) return true;
  return templateProvider_.templateForPool(configuration->id).has_value();
}

std::vector<AuthProxy> makeSlotProxies(const std::string& password, const PortGenerationConfig& portConfig,
                                       const IPGenerationConfig& ipConfig,
                                       const UsernameGenerationStrategy& usernames) {
  const auto addresses = generateIPAddresses(ipConfig);
  const auto ports = generatePorts(portConfig);
  const auto generator = makeUsernameGenerator(usernames);
  std::vector<AuthProxy> proxies;
  // With 5 addresses and 3 ports, count is 3: the last two addresses are dropped.
  const auto count = std::min(addresses.size(), ports.size());
  proxies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each proxy gets a fresh random id and the generator's name for its index, so proxy i gets
    // name i. All proxies share the one password.
    proxies.push_back(AuthProxy{core::Uuid::random(), addresses[i], ports[i],
                                generator->makeUsername(static_cast<std::int64_t>(i)), password});
  }
  return proxies;
}

}  // namespace tamberlyne::proxy
