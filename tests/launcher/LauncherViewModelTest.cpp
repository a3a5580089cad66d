/*
 * Checks LauncherViewModel, which holds the launcher settings and applies the VPN, premium,
 * region, tab-count and address actions to them. Each model gets the production configuration or a
 * variant, a VPNProvider over the fixture's pool templates, and the fixture's premium list and
 * remote config. The tests set those by hand and run their pending callbacks to finish refreshes.
 * The analytics events recorded by the telemetry fixture are checked for the switches.
 */
#include <gtest/gtest.h>

#include "LauncherFakes.h"
#include "TestSupport.h"
#include "launcher/LauncherViewModel.h"

namespace tamberlyne::launcher {
namespace {

using proxy::RegionType;
using proxy::VPNType;
using R = RegionType;

using fakes::FakePremiumProxies;
using fakes::FakeRemoteConfig;
using fakes::FakeTemplates;

class LauncherViewModelTest : public testing::TelemetryFixture {
 protected:
  std::unique_ptr<LauncherViewModel> make(const launcher::AppConfiguration& configuration) {
    return std::make_unique<LauncherViewModel>(
        configuration.defaultSearchAddress, configuration,
        std::make_unique<proxy::VPNProvider>(configuration.vpnConfigurations, templates), premium, remote);
  }
  std::unique_ptr<LauncherViewModel> make() { return make(launcher::AppConfiguration::production()); }

  FakePremiumProxies premium;
  FakeRemoteConfig remote;
  FakeTemplates templates;
};

TEST_F(LauncherViewModelTest, StartsWithTheBuiltInDefaults) {
  auto model = make();
  const auto& s = model->settings.get();
  EXPECT_EQ(s.address, "");
  EXPECT_EQ(s.numberOfTabs, launcher::LauncherTabPreset::one);
  EXPECT_FALSE(s.isVPNEnabled);
  EXPECT_FALSE(s.isPremiumProxyEnabled);
  EXPECT_EQ(s.selectedVPN, VPNType::vpn1);
  EXPECT_EQ(s.selectedRegion, R::uk);
  EXPECT_EQ(model->premiumProxyUnavailableMessage.get(), std::nullopt);
  // An empty address blocks launching; typing one enables it with the VPN off.
  EXPECT_FALSE(model->canLaunch());
  model->setLauncherAddress("example.com");
  EXPECT_TRUE(model->canLaunch());
  EXPECT_EQ(model->allowedRegions(), (std::vector<RegionType>{R::au, R::ca, R::nl, R::nz, R::uae, R::uk, R::us}));
}

TEST_F(LauncherViewModelTest, RegionsFollowTheConfigurationSortedByCode) {
  struct Case {
    const char* name;
    std::map<VPNType, std::vector<RegionType>> allowed;
    std::vector<RegionType> regions;
    std::optional<RegionType> initial;
  };
  // Regions come sorted by code with duplicates kept. The initial region is uk when uk is allowed
  // or the list is empty, otherwise the first sorted entry. With no map entry, all eight regions
  // are offered.
  const std::vector<Case> cases{
      {"no entries: all eight", {}, {R::au, R::ca, R::it, R::nl, R::nz, R::uae, R::uk, R::us}, R::uk},
      {"without UK: first by code", {{VPNType::vpn1, {R::us, R::nz, R::ca}}}, {R::ca, R::nz, R::us}, R::ca},
      {"duplicates kept", {{VPNType::vpn1, {R::us, R::it, R::us}}}, {R::it, R::us, R::us}, R::it},
      {"empty list", {{VPNType::vpn1, {}}}, {}, R::uk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto configuration = launcher::AppConfiguration::production();
    configuration.vpnAllowedRegions = c.allowed;
    auto model = make(configuration);
    EXPECT_EQ(model->allowedRegions(), c.regions);
    EXPECT_EQ(model->settings.get().selectedRegion, c.initial);
  }
}

TEST_F(LauncherViewModelTest, WithoutVPNsTheSwitchStaysOff) {
  auto configuration = launcher::AppConfiguration::production();
  configuration.vpnConfigurations.clear();
  auto model = make(configuration);
  EXPECT_TRUE(model->availableVPNs().empty());
  EXPECT_EQ(model->settings.get().selectedVPN, std::nullopt);
  EXPECT_EQ(model->settings.get().selectedRegion, R::uk);
  // Without a VPN nothing is selected, yet the region stays uk and all eight regions are offered;
  // toggleVPN(true) is ignored and logs no event.
  EXPECT_EQ(model->allowedRegions().size(), 8u);
  model->toggleVPN(true);
  EXPECT_FALSE(model->settings.get().isVPNEnabled);
  EXPECT_TRUE(analytics.events.empty());
}

TEST_F(LauncherViewModelTest, SwitchingTheVPNOffTurnsPremiumOffAndClearsTheMessage) {
  auto model = make();
  premium.hasRows = true;
  model->toggleVPN(true);
  model->togglePremiumProxy(true);
  ASSERT_TRUE(model->settings.get().isPremiumProxyEnabled);
  model->premiumProxyUnavailableMessage.set("No premium proxies are available.");
  // Switching off also forces premium off and clears the refusal but keeps the selected VPN, and
  // switching back on does not restore premium.
  model->toggleVPN(false);
  EXPECT_FALSE(model->settings.get().isVPNEnabled);
  EXPECT_FALSE(model->settings.get().isPremiumProxyEnabled);
  EXPECT_EQ(model->premiumProxyUnavailableMessage.get(), std::nullopt);
  EXPECT_EQ(model->settings.get().selectedVPN, VPNType::vpn1);
  model->toggleVPN(true);
  EXPECT_FALSE(model->settings.get().isPremiumProxyEnabled);

  // Four events, one per accepted toggle, each carrying an enabled parameter equal to the new
  // state.
  ASSERT_EQ(analytics.events.size(), 4u);
  const std::vector<std::pair<std::string, bool>> expected{
      {"vpn_toggled", true}, {"premium_proxy_toggled", true}, {"vpn_toggled", false}, {"vpn_toggled", true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(analytics.events[i].name, expected[i].first);
    EXPECT_EQ(analytics.events[i].parameters, (nlohmann::ordered_json{{"enabled", expected[i].second}}));
  }
}

TEST_F(LauncherViewModelTest, PremiumIsRefusedWithoutRowsOrWithoutTheVPN) {
  auto model = make();
  model->togglePremiumProxy(false);  // VPN off: refused although premium is off already
  model->togglePremiumProxy(true);
  EXPECT_FALSE(model->settings.get().isPremiumProxyEnabled);
  // A refusal while the VPN is off sets no message; the message appears only when the VPN is on
  // and the list has no rows.
  EXPECT_EQ(model->premiumProxyUnavailableMessage.get(), std::nullopt);

  model->toggleVPN(true);
  model->togglePremiumProxy(true);
  EXPECT_FALSE(model->settings.get().isPremiumProxyEnabled);
  EXPECT_EQ(model->premiumProxyUnavailableMessage.get(), "No premium proxies are available.");

  premium.hasRows = true;
  model->togglePremiumProxy(true);
  EXPECT_TRUE(model->settings.get().isPremiumProxyEnabled);
  EXPECT_EQ(model->premiumProxyUnavailableMessage.get(), std::nullopt);

  premium.hasRows = false;
  model->togglePremiumProxy(false);  // turning off never looks at the list
  EXPECT_FALSE(model->settings.get().isPremiumProxyEnabled);
  // Only accepted calls are logged: the calls with the VPN off and the refusal for missing rows
  // add no event.
  EXPECT_EQ(analytics.names(),
            (std::vector<std::string>{"vpn_toggled", "premium_proxy_toggled", "premium_proxy_toggled"}));
}

TEST_F(LauncherViewModelTest, PickersKeepTheChoiceValid) {
  auto configuration = launcher::AppConfiguration::production();
  configuration.vpnAllowedRegions = {{VPNType::vpn1, {R::us, R::ca}}};
  auto model = make(configuration);
  // With us and ca allowed, the initial region is ca, the first by code, and selecting uk, which
  // is not allowed, is ignored.
  EXPECT_EQ(model->settings.get().selectedRegion, R::ca);
  model->selectRegion(R::uk);
  EXPECT_EQ(model->settings.get().selectedRegion, R::ca);
  model->selectRegion(R::us);
  EXPECT_EQ(model->settings.get().selectedRegion, R::us);

  model->settings.modify([](LauncherSettings& s) {
    s.selectedVPN.reset();
    s.selectedRegion = R::it;
  });
  model->toggleVPN(true);  // picks the first VPN again and a region it offers
  EXPECT_EQ(model->settings.get().selectedVPN, VPNType::vpn1);
  EXPECT_EQ(model->settings.get().selectedRegion, R::ca);

  model->settings.modify([](LauncherSettings& s) { s.selectedRegion = R::it; });
  // Reselecting a VPN also replaces a region it does not offer with its first allowed one.
  model->selectVPN(VPNType::vpn1);
  EXPECT_EQ(model->settings.get().selectedRegion, R::ca);

  model->setNumberOfTabs(launcher::LauncherTabPreset::ten);
  EXPECT_EQ(model->settings.get().numberOfTabs, launcher::LauncherTabPreset::ten);
}

TEST_F(LauncherViewModelTest, FollowsANewDefaultAddressUnlessTheUserTypedOne) {
  struct Case {
    std::string current;
    std::string previous;
    std::string expected;
  };
  // The new default is taken when the current address is blank or equals the previous default
  // after trimming both. It is stored untrimmed, and an address of the user's own stays.
  const std::vector<Case> cases{
      {"", "https://old.example", " https://new.example "},
      {"  \n", "https://old.example", " https://new.example "},
      {" https://old.example ", "https://old.example\n", " https://new.example "},
      {"https://mine.example", "https://old.example", "https://mine.example"},
      {"about:blank", "about:blank", " https://new.example "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    auto model = make();
    model->setLauncherAddress(c.current);
    model->applyDefaultAddressChange(" https://new.example ", c.previous);
    EXPECT_EQ(model->settings.get().address, c.expected);
  }
}

TEST_F(LauncherViewModelTest, LaunchIsEnabledOnlyForAUsableRoute) {
  struct Case {
    const char* name;
    std::string address;
    bool vpn;
    bool premiumOn;
    bool vpnSelected;
    bool rows;
    bool pool;
    bool poolMissing;
    bool canLaunch;
  };
  // Case fields in order: address, VPN on, premium on, VPN selected, premium rows, pool template
  // present, expected isBuiltInPoolMissing, expected canLaunch.
  const std::vector<Case> cases{
      {"blank address", " \n", false, false, true, true, true, false, false},
      {"blank address with VPN", "", true, false, true, true, true, false, false},
      {"VPN off", "a.example", false, false, true, false, false, false, true},
      {"premium with rows", "a.example", true, true, true, true, false, false, true},
      {"premium without rows", "a.example", true, true, true, false, true, false, false},
      {"built-in pool present", "a.example", true, false, true, false, true, false, true},
      {"built-in pool missing", "a.example", true, false, true, true, false, true, false},
      {"no VPN selected", "a.example", true, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    templates.hasPool = c.pool;
    premium.hasRows = c.rows;
    auto model = make();
    model->settings.modify([&](LauncherSettings& s) {
      s.address = c.address;
      s.isVPNEnabled = c.vpn;
      s.isPremiumProxyEnabled = c.premiumOn;
      if (!c.vpnSelected) s.selectedVPN.reset();
    });
    // Blank addresses block launching. Otherwise a VPN that is off or unselected is enough,
    // premium needs rows, and the built-in route needs vpn1's pool template, whose absence on that
    // route is what isBuiltInPoolMissing reports.
    EXPECT_EQ(model->isBuiltInPoolMissing(), c.poolMissing);
    EXPECT_EQ(model->canLaunch(), c.canLaunch);
  }
}

TEST_F(LauncherViewModelTest, RefreshFetchesRemoteConfigOnlyWhenAPoolIsMissing) {
  for (bool poolPresent : {true, false}) {
    SCOPED_TRACE(poolPresent ? "pool present" : "pool missing");
    templates.hasPool = poolPresent;
    // The fixture's sources are reset each iteration so refresh and fetch counts start from zero.
    premium = {};
    remote = {};
    auto model = make();
    int done = 0;
    model->refreshProxySources([&] { ++done; });
    EXPECT_EQ(premium.refreshes, 1);
    // A remote-config fetch is started only when vpn1's pool template is missing.
    EXPECT_EQ(remote.fetches, poolPresent ? 0 : 1);
    EXPECT_EQ(done, 0);  // the premium refresh is still running
    if (!poolPresent) {
      remote.pending();
      // Finishing the remote fetch alone does not complete the refresh; the premium callback then
      // completes it exactly once.
      EXPECT_EQ(done, 0);
    }
    premium.pending();
    EXPECT_EQ(done, 1);
  }
}

TEST_F(LauncherViewModelTest, RefreshEndingAfterTheModelIsGoneReportsNothing) {
  templates.hasPool = false;
  auto model = make();
  int done = 0;
  model->refreshProxySources([&] { ++done; });
  model.reset();
  remote.pending();
  premium.pending();
  // Callbacks that finish after the model is destroyed must not reach the caller's completion.
  EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace tamberlyne::launcher
