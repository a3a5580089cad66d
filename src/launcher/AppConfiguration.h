#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "browser/SessionIsolationMode.h"
#include "launcher/LauncherTabPreset.h"
#include "proxy/ProxyType.h"
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::launcher {

// The built-in configuration: what shapes a launch and a browser window and is neither remote nor a preference.
// It lives with the launcher, its main reader, which hands it on to the windows it opens.
struct AppConfiguration {
  bool isUserAgentEnabled = true;
  std::string defaultSearchAddress;
  browser::SessionIsolationMode sessionIsolationMode = browser::SessionIsolationMode::perTab;
  std::vector<LauncherTabPreset> launcherTabPresets;
  std::vector<proxy::VPNConfiguration> vpnConfigurations;
  std::vector<std::int64_t> duplicateTabCounts;
  std::int64_t maxBrowserTabs = 20;
  std::map<proxy::VPNType, std::vector<proxy::RegionType>> vpnAllowedRegions;

  // The only value, built once (thread-safe) on first use; each call gives a copy.
  static AppConfiguration production();

  bool operator==(const AppConfiguration&) const = default;
};

}  // namespace tamberlyne::launcher
