/*
 * Pins the production AppConfiguration: two calls to production() compare equal, and the test
 * checks its user-agent switch, isolation mode, tab limit, preset list, single VPN entry and that
 * entry's allowed regions. It also checks the tab-count-to-preset lookup for one count that
 * matches and one that does not.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launcher/AppConfiguration.h"

namespace tamberlyne::launcher {
namespace {

TEST(AppConfigurationTest, ProductionValues) {
  testing::CapturingLogSink logs;
  const auto config = AppConfiguration::production();
  EXPECT_EQ(config, AppConfiguration::production());
  EXPECT_TRUE(config.isUserAgentEnabled);
  EXPECT_EQ(config.sessionIsolationMode, browser::SessionIsolationMode::perTab);
  EXPECT_EQ(config.maxBrowserTabs, 20);
  // ASSERT rather than EXPECT, because front() and back() below would be undefined on an empty
  // vector.
  ASSERT_EQ(config.duplicateTabCounts.size(), 20u);
  EXPECT_EQ(config.duplicateTabCounts.front(), 1);
  EXPECT_EQ(config.duplicateTabCounts.back(), 20);
  EXPECT_EQ(config.launcherTabPresets,
            (std::vector<LauncherTabPreset>{LauncherTabPreset::one, LauncherTabPreset::three, LauncherTabPreset::five,
                                            LauncherTabPreset::ten, LauncherTabPreset::twenty}));
  ASSERT_EQ(config.vpnConfigurations.size(), 1u);
  EXPECT_EQ(config.vpnConfigurations[0],
            (proxy::VPNConfiguration{"vpn1", "VPN 1", proxy::RemoteConfigPoolLayout{}}));
  using proxy::RegionType;
  EXPECT_EQ(config.vpnAllowedRegions.at(proxy::VPNType::vpn1),
            (std::vector<RegionType>{RegionType::au, RegionType::ca, RegionType::nl, RegionType::nz, RegionType::uae,
                                     RegionType::uk, RegionType::us}));
  EXPECT_TRUE(config.defaultSearchAddress.starts_with("https://"));
  // 2 is not among the five presets, so the lookup yields nullopt, while 20 maps to twenty.
  EXPECT_EQ(launcherTabPresetFromTabCount(2), std::nullopt);
  EXPECT_EQ(launcherTabPresetFromTabCount(20), LauncherTabPreset::twenty);
}

}  // namespace
}  // namespace tamberlyne::launcher
