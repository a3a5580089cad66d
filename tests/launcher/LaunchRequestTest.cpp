/*
 * Checks how makeLaunchRequest turns LauncherSettings plus an AppConfiguration into a
 * LaunchRequest. It covers the proxy choice for all sixteen combinations of the four switches and
 * the copied address, tab count, isolation mode and optional user agent. It also checks that
 * requests built from the same input are equal and hash alike, and which tab counts have a preset.
 * resolveProxyType is checked alongside and must agree with the request's proxyType.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/LaunchRequest.h"

namespace tamberlyne::launcher {
namespace {

using proxy::ProxySource;
using proxy::ProxyType;
using proxy::RegionType;
using proxy::VPNType;

TEST(LaunchRequest, ProxyTypeForEveryCombinationOfChoices) {
  for (bool vpnOn : {false, true}) {
    for (bool premiumOn : {false, true}) {
      for (bool vpnChosen : {false, true}) {
        for (bool regionChosen : {false, true}) {
          LauncherSettings settings;
          settings.isVPNEnabled = vpnOn;
          settings.isPremiumProxyEnabled = premiumOn;
          if (vpnChosen) settings.selectedVPN = VPNType::vpn1;
          if (regionChosen) settings.selectedRegion = RegionType::uae;

          ProxyType expected = ProxyType::local();
          // A proxy is expected only when the VPN switch is on and both a VPN and a region are
          // chosen, and the premium switch then picks premium over builtIn. Every other
          // combination stays local, e.g. vpnOn, premium off and both chosen gives builtIn(vpn1,
          // uae), but dropping the region gives local.
          if (vpnOn && vpnChosen && regionChosen) {
            expected = ProxyType::proxy(premiumOn ? ProxySource::premium(VPNType::vpn1, RegionType::uae)
                                                  : ProxySource::builtIn(VPNType::vpn1, RegionType::uae));
          }
          // Labels each failure with the four switches, since sixteen iterations share the same
          // EXPECT lines.
          SCOPED_TRACE(testing::Message() << "vpn " << vpnOn << " premium " << premiumOn << " vpnChosen "
                                          << vpnChosen << " regionChosen " << regionChosen);
          EXPECT_EQ(resolveProxyType(settings), expected);
          EXPECT_EQ(makeLaunchRequest(settings, launcher::AppConfiguration::production()).proxyType, expected);
        }
      }
    }
  }
}

TEST(LaunchRequest, CopiesAddressTabsIsolationAndUserAgent) {
  struct Case {
    std::string address;
    launcher::LauncherTabPreset preset;
    browser::SessionIsolationMode isolation;
    bool userAgentEnabled;
  };
  const std::vector<Case> cases{
      {"  example.com \n", launcher::LauncherTabPreset::twenty, browser::SessionIsolationMode::perTab, true},
      {"   ", launcher::LauncherTabPreset::one, browser::SessionIsolationMode::perWindow, false},
      {"", launcher::LauncherTabPreset::ten, browser::SessionIsolationMode::perTab, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto configuration = launcher::AppConfiguration::production();
    configuration.sessionIsolationMode = c.isolation;
    configuration.isUserAgentEnabled = c.userAgentEnabled;
    LauncherSettings settings;
    settings.address = c.address;
    settings.numberOfTabs = c.preset;
    auto request = makeLaunchRequest(settings, configuration);
    // The address is expected unchanged, blanks and newline included, so building the request does
    // no trimming.
    EXPECT_EQ(request.address, c.address);
    // The preset's underlying value is its tab count, so twenty is expected as 20.
    EXPECT_EQ(request.numberOfTabs, static_cast<std::int64_t>(c.preset));
    EXPECT_EQ(request.isolationMode, c.isolation);
    EXPECT_EQ(request.userAgent.has_value(), c.userAgentEnabled);
    if (c.userAgentEnabled) {
      EXPECT_EQ(*request.userAgent, kDesktopUserAgent);
    }
  }
  // Pins both the length and the exact text of the desktop user agent that requests carry when the
  // configuration enables it.
  EXPECT_EQ(std::strlen(kDesktopUserAgent), 117u);
  EXPECT_EQ(std::string(kDesktopUserAgent),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/26.5 Safari/605.1.15");
}

TEST(LaunchRequest, EqualSettingsGiveEqualRequestsThatHashAlike) {
  LauncherSettings settings;
  settings.address = "https://example.com";
  settings.numberOfTabs = launcher::LauncherTabPreset::five;
  settings.isVPNEnabled = true;
  settings.selectedVPN = VPNType::vpn1;
  settings.selectedRegion = RegionType::nz;
  auto configuration = launcher::AppConfiguration::production();
  auto a = makeLaunchRequest(settings, configuration);
  auto b = makeLaunchRequest(settings, configuration);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());

  // Turning premium on changes only the proxy source, yet the request must differ, so equality
  // covers proxyType.
  settings.isPremiumProxyEnabled = true;
  EXPECT_NE(makeLaunchRequest(settings, configuration), a);
  configuration.isUserAgentEnabled = false;
  auto noAgent = makeLaunchRequest(settings, configuration);
  EXPECT_FALSE(noAgent.userAgent.has_value());
}

TEST(LaunchRequest, TabPresetsExistOnlyForTheirCounts) {
  // Counts between presets, just above the largest, zero and a negative all have no preset.
  for (std::int64_t count : {0, 2, 4, 15, 21, -1}) EXPECT_EQ(launcher::launcherTabPresetFromTabCount(count), std::nullopt);
  EXPECT_EQ(launcher::launcherTabPresetFromTabCount(20), launcher::LauncherTabPreset::twenty);
  EXPECT_EQ(launcher::launcherTabPresetFromTabCount(1), launcher::LauncherTabPreset::one);
}

}  // namespace
}  // namespace tamberlyne::launcher
