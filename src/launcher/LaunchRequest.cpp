/*
 * Hashes a launch request field by field and turns launcher settings plus the configuration into a
 * request.
 */
#include "launcher/LaunchRequest.h"

#include <functional>

namespace tamberlyne::launcher {
namespace {

// The shifts of the running seed make the result depend on the order in which fields are combined.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::size_t LaunchRequest::hash() const {
  std::size_t seed = 0;
  combine(seed, std::hash<std::string>{}(address));
  combine(seed, std::hash<std::int64_t>{}(numberOfTabs));
  combine(seed, proxyType.hash());
  combine(seed, std::hash<int>{}(static_cast<int>(isolationMode)));
  // Presence is hashed on its own, so no user agent and an empty one hash differently.
  combine(seed, std::hash<bool>{}(userAgent.has_value()));
  if (userAgent) combine(seed, std::hash<std::string>{}(*userAgent));
  return seed;
}

proxy::ProxyType resolveProxyType(const LauncherSettings& settings) {
  // Any missing piece means a local connection: the VPN on with no region chosen still launches
  // locally.
  if (!settings.isVPNEnabled || !settings.selectedVPN || !settings.selectedRegion) return proxy::ProxyType::local();
  auto source = settings.isPremiumProxyEnabled
                    ? proxy::ProxySource::premium(*settings.selectedVPN, *settings.selectedRegion)
                    : proxy::ProxySource::builtIn(*settings.selectedVPN, *settings.selectedRegion);
  return proxy::ProxyType::proxy(source);
}

LaunchRequest makeLaunchRequest(const LauncherSettings& settings, const AppConfiguration& configuration) {
  LaunchRequest request;
  request.proxyType = resolveProxyType(settings);
  request.numberOfTabs = tabCount(settings.numberOfTabs);
  request.address = settings.address;
  request.isolationMode = configuration.sessionIsolationMode;
  // With the user agent disabled the field stays empty and no agent is sent with the request.
  if (configuration.isUserAgentEnabled) request.userAgent = kDesktopUserAgent;
  return request;
}

}  // namespace tamberlyne::launcher
