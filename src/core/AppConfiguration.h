#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/LauncherTabPreset.h"
#include "core/SessionIsolationMode.h"
#include "proxy/ProxyType.h"
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::core {

// The built-in configuration: what shapes a launch and a browser window and is neither remote nor a preference.
struct AppConfiguration {
  bool isUserAgentEnabled = true;
  std::string defaultSearchAddress;
  SessionIsolationMode sessionIsolationMode = SessionIsolationMode::perTab;
  std::vector<LauncherTabPreset> launcherTabPresets;
  std::vector<proxy::VPNConfiguration> vpnConfigurations;
  std::vector<std::int64_t> duplicateTabCounts;
  std::int64_t maxBrowserTabs = 20;
  std::map<proxy::VPNType, std::vector<proxy::RegionType>> vpnAllowedRegions;

  // The only value, built once (thread-safe) on first use; each call gives a copy.
  static AppConfiguration production();

  bool operator==(const AppConfiguration&) const = default;
};

}  // namespace tamberlyne::core
