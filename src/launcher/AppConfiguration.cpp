/*
 * Fills the one built-in configuration: per-tab isolation, the user agent on, every tab preset, a
 * single VPN with its allowed regions and tab counts. production() caches the result and hands out
 * copies.
 */
#include "launcher/AppConfiguration.h"

#include "core/Logger.h"

namespace tamberlyne::launcher {
namespace {

// A public page that shows the visitor's IP address: the first page shows which address the tab browses from.
constexpr const char* kDefaultSearchAddress = "https://ifconfig.me/";

AppConfiguration buildProduction() {
  AppConfiguration config;
  config.isUserAgentEnabled = true;
  config.defaultSearchAddress = kDefaultSearchAddress;
  config.sessionIsolationMode = browser::SessionIsolationMode::perTab;
  // All presets are listed; LauncherForm drops those above maxBrowserTabs.
  config.launcherTabPresets.assign(kAllLauncherTabPresets.begin(), kAllLauncherTabPresets.end());
  config.vpnConfigurations = {proxy::VPNConfiguration{"vpn1", "VPN 1", proxy::RemoteConfigPoolLayout{}}};
  // Counts 1 to 20 inclusive, twenty entries, the largest equal to maxBrowserTabs.
  for (std::int64_t count = 1; count <= 20; ++count) config.duplicateTabCounts.push_back(count);
  config.maxBrowserTabs = 20;
  using proxy::RegionType;
  // Only vpn1 gets an allowed-region list, seven regions.
  config.vpnAllowedRegions[proxy::VPNType::vpn1] = {RegionType::au, RegionType::ca,  RegionType::nl, RegionType::nz,
                                                    RegionType::uae, RegionType::uk, RegionType::us};
  TB_LOG_INFO("Production configuration initialized - Default address: " + config.defaultSearchAddress);
  return config;
}

}  // namespace

AppConfiguration AppConfiguration::production() {
  // A function-local static is initialised once, so the log line in buildProduction also appears
  // only once.
  static const AppConfiguration value = buildProduction();
  return value;
}

}  // namespace tamberlyne::launcher
