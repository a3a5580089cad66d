#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "browser/SessionIsolationMode.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LauncherSettings.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::launcher {

// The fixed desktop user agent every tab's web view uses when the configuration enables it.
inline constexpr const char* kDesktopUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.5 "
    "Safari/605.1.15";

// What the window manager needs to open one browser window.
struct LaunchRequest {
  std::string address;  // as typed; the window manager resolves it
  std::int64_t numberOfTabs = 1;
  proxy::ProxyType proxyType = proxy::ProxyType::local();
  browser::SessionIsolationMode isolationMode = browser::SessionIsolationMode::perTab;
  std::optional<std::string> userAgent;

  bool operator==(const LaunchRequest&) const = default;
  std::size_t hash() const;
};

struct LaunchRequestHash {
  std::size_t operator()(const LaunchRequest& request) const noexcept { return request.hash(); }
};

// Proxied only with the VPN on and both a VPN and a region chosen; the premium switch picks the source.
proxy::ProxyType resolveProxyType(const LauncherSettings& settings);
LaunchRequest makeLaunchRequest(const LauncherSettings& settings, const AppConfiguration& configuration);

}  // namespace tamberlyne::launcher
