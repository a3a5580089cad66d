// The launcher form's own rules: offered presets, control enablement, the status line, the start-page
// notification, filling the address when the form appears, and what "Launch" hands on.
#include <gtest/gtest.h>

#include "LauncherFakes.h"
#include "TestSupport.h"
#include "launcher/LauncherForm.h"
#include "launcher/LauncherStartURLPreferences.h"

namespace tamberlyne::launcher {
namespace {

using P = LauncherTabPreset;
using Kind = PremiumStatusLine::Kind;

// The premium list, remote config, pool templates, preferences store and launched list are fixture
// members, so each form built by make() is wired to them and every form made in a test body is
// destroyed before them.
class LauncherFormTest : public testing::TelemetryFixture {
 protected:
  std::unique_ptr<LauncherForm> make(AppConfiguration configuration = AppConfiguration::production()) {
    // The VPNProvider is built from the same configuration's VPN list, so withoutVPNs() yields a
    // form with no VPN to offer.
    LauncherForm::Sources sources{premium, remote,
                                  std::make_unique<proxy::VPNProvider>(configuration.vpnConfigurations, templates)};
    return std::make_unique<LauncherForm>(
        configuration, preferences, [this](const LaunchRequest& request) { launched.push_back(request); },
        std::move(sources));
  }
  static AppConfiguration withoutVPNs() {
    auto configuration = AppConfiguration::production();
    configuration.vpnConfigurations.clear();
    return configuration;
  }

  fakes::FakePremiumProxies premium;
  fakes::FakeRemoteConfig remote;
  fakes::FakeTemplates templates;
  testing::MemoryKeyValueStore preferences;
  std::vector<LaunchRequest> launched;
};

TEST_F(LauncherFormTest, OffersTheConfiguredPresetsUpToTheTabMaximumInTheirOrder) {
  struct Case {
    std::vector<P> configured;
    std::int64_t maxTabs;
    std::vector<P> offered;
  };
  // Presets above maxBrowserTabs are dropped, and the rest keep the configured order rather than a
  // sorted one. With maximum 9, the list one, three, five, ten, twenty becomes one, three, five;
  // with maximum 0 nothing is offered.
  const Case cases[] = {
      {{P::one, P::three, P::five, P::ten, P::twenty}, 20, {P::one, P::three, P::five, P::ten, P::twenty}},
      {{P::one, P::three, P::five, P::ten, P::twenty}, 10, {P::one, P::three, P::five, P::ten}},
      {{P::one, P::three, P::five, P::ten, P::twenty}, 9, {P::one, P::three, P::five}},
      {{P::twenty, P::one, P::ten}, 20, {P::twenty, P::one, P::ten}},
      {{P::one, P::three}, 0, {}},
  };
  for (const auto& c : cases) {
    auto configuration = AppConfiguration::production();
    configuration.launcherTabPresets = c.configured;
    configuration.maxBrowserTabs = c.maxTabs;
    EXPECT_EQ(LauncherForm::availableTabPresets(configuration), c.offered) << "max " << c.maxTabs;
  }
}

TEST_F(LauncherFormTest, PremiumSwitchEnablementFirstMatchWins) {
  struct Case {
    const char* name;
    bool hasVPNs, vpnOn, premiumOn, loading;
    bool disabled;
  };
  // Rows apply top to bottom. VPN off or no VPN disables the switch first. Otherwise an enabled
  // premium stays switchable even while loading, and a disabled one is locked only while the list
  // loads.
  const Case cases[] = {
      {"VPN off", true, false, false, false, true},
      {"VPN off while loading", true, false, false, true, true},
      {"no VPN configured", false, false, false, false, true},
      {"premium on while loading stays switchable", true, true, true, true, false},
      {"premium off while loading", true, true, false, true, true},
      {"premium off, list loaded", true, true, false, false, false},
  };
  for (const auto& c : cases) {
    premium.hasRows = true;
    premium.loading = false;
    auto form = make(c.hasVPNs ? AppConfiguration::production() : withoutVPNs());
    form->viewModel().toggleVPN(c.vpnOn);
    form->viewModel().togglePremiumProxy(c.premiumOn);
    // publish runs after the toggles so the loading state reaches the form through its change
    // signal. hasRows was already true, so togglePremiumProxy(true) is accepted.
    premium.publish(true, c.loading);
    EXPECT_EQ(form->isPremiumToggleDisabled(), c.disabled) << c.name;
  }
}

TEST_F(LauncherFormTest, PickersAndTheVPNSwitchFollowTheSwitches) {
  struct Case {
    const char* name;
    bool hasVPNs, vpnOn, premiumOn;
    bool vpnSwitchDisabled, vpnPickerDisabled, regionPickerDisabled;
  };
  // With premium on, the VPN and region pickers lock while the VPN switch itself stays usable;
  // only a configuration without VPNs disables the switch.
  const Case cases[] = {
      {"VPN off", true, false, false, false, true, true},
      {"VPN on", true, true, false, false, false, false},
      {"VPN and premium on", true, true, true, false, true, true},
      {"no VPN configured", false, false, false, true, true, true},
  };
  for (const auto& c : cases) {
    premium.hasRows = true;
    auto form = make(c.hasVPNs ? AppConfiguration::production() : withoutVPNs());
    form->viewModel().toggleVPN(c.vpnOn);
    form->viewModel().togglePremiumProxy(c.premiumOn);
    EXPECT_EQ(form->isVPNSwitchDisabled(), c.vpnSwitchDisabled) << c.name;
    EXPECT_EQ(form->isVPNPickerDisabled(), c.vpnPickerDisabled) << c.name;
    EXPECT_EQ(form->isRegionPickerDisabled(), c.regionPickerDisabled) << c.name;
  }
}

TEST_F(LauncherFormTest, PickersShowTheFirstVPNAndTheUKWhenNothingIsSelected) {
  auto form = make();
  EXPECT_EQ(form->shownVPN(), proxy::VPNType::vpn1);
  EXPECT_EQ(form->shownRegion(), proxy::RegionType::uk);
  // Clearing both selections does not blank the pickers: they show the first configured VPN and
  // uk, and with no VPN configured there is no VPN to show.
  form->viewModel().settings.modify([](LauncherSettings& s) {
    s.selectedVPN.reset();
    s.selectedRegion.reset();
  });
  EXPECT_EQ(form->shownVPN(), proxy::VPNType::vpn1);
  EXPECT_EQ(form->shownRegion(), proxy::RegionType::uk);
  EXPECT_EQ(make(withoutVPNs())->shownVPN(), std::nullopt);
}

TEST_F(LauncherFormTest, StatusLineShowsLoadingBeforeTheRefusalMessage) {
  auto form = make();
  // With nothing refused and nothing loading, the status line equals a default-constructed value.
  EXPECT_EQ(form->statusLine(), PremiumStatusLine{});
  form->viewModel().toggleVPN(true);
  form->viewModel().togglePremiumProxy(true);  // refused: no rows
  EXPECT_EQ(form->statusLine(), (PremiumStatusLine{Kind::message, "No premium proxies are available."}));
  // Set without publish, so no change signal fires; statusLine() must therefore read the loading
  // state when asked.
  premium.loading = true;  // loading wins, without clearing the message by itself
  EXPECT_EQ(form->statusLine(), (PremiumStatusLine{Kind::loading, "Loading premium proxies…"}));
}

TEST_F(LauncherFormTest, RefusalMessageClearsOnlyWhenRowsArriveOrLoadingStarts) {
  struct Case {
    const char* name;
    bool initialRows, initialLoading;
    bool rows, loading;
    bool cleared;
  };
  // Only a change clears the message: rows appearing or loading beginning. A load that ends empty,
  // one that keeps running, or a publish with nothing new leaves the refusal in place.
  const Case cases[] = {
      {"rows arrive", false, false, true, false, true},
      {"loading starts", false, false, false, true, true},
      {"loading ends empty", false, true, false, false, false},
      {"still loading", false, true, false, true, false},
      {"nothing changes", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    premium.hasRows = c.initialRows;
    premium.loading = c.initialLoading;
    auto form = make();
    form->viewModel().toggleVPN(true);
    // The message is set directly, so the clearing rule is tested apart from togglePremiumProxy's
    // refusal path.
    form->viewModel().premiumProxyUnavailableMessage.set("No premium proxies are available.");
    premium.publish(c.rows, c.loading);
    EXPECT_EQ(!form->viewModel().premiumProxyUnavailableMessage.get().has_value(), c.cleared) << c.name;
  }
}

TEST_F(LauncherFormTest, AppearingFillsOnlyAnEmptyAddressFromTheStartPagePreferences) {
  struct Case {
    const char* name;
    nlohmann::json stored;
    std::string typed;
    std::string expected;
  };
  // Only an empty address is filled, and blanks count as typed text. The saved URL is trimmed,
  // OpenBlankPage overrides it, and with nothing saved the address becomes about:blank.
  const Case cases[] = {
      {"nothing saved", nlohmann::json::object(), "", "about:blank"},
      {"saved default", {{"DefaultStartURL", "  https://start.example/ \n"}}, "", "https://start.example/"},
      {"blank page chosen", {{"DefaultStartURL", "https://start.example/"}, {"OpenBlankPage", true}}, "",
       "about:blank"},
      {"blanks are an address", {{"DefaultStartURL", "https://start.example/"}}, "   ", "   "},
      {"typed address stays", {{"DefaultStartURL", "https://start.example/"}}, "mine.example", "mine.example"},
  };
  for (const auto& c : cases) {
    preferences.values = c.stored;
    auto form = make();
    form->viewModel().setLauncherAddress(c.typed);
    const int refreshesBefore = premium.refreshes;
    form->appear();
    EXPECT_EQ(form->viewModel().settings.get().address, c.expected) << c.name;
    // Each appear() also starts exactly one premium refresh, whatever happens to the address.
    EXPECT_EQ(premium.refreshes, refreshesBefore + 1) << c.name;
  }
}

TEST_F(LauncherFormTest, SavedStartPageReachesTheFormUnlessTheUserTypedAnAddress) {
  struct Case {
    const char* name;
    std::string current;
    std::string expected;
  };
  // Unlike appear(), a saved start page also replaces blank text and text equal to the previous
  // default after trimming; only a different typed address is kept.
  const Case cases[] = {
      {"empty", "", "https://new.example/"},
      {"blanks", "  ", "https://new.example/"},
      {"previous default with blanks", " about:blank ", "https://new.example/"},
      {"typed", "mine.example", "mine.example"},
  };
  for (const auto& c : cases) {
    auto form = make();
    form->viewModel().setLauncherAddress(c.current);
    // didSave() is reached through the class, not an instance, and its payload holds the new
    // address and then the previous one, which is matched against the current text.
    LauncherStartURLPreferences::didSave().emit({"https://new.example/", "about:blank"});
    EXPECT_EQ(form->viewModel().settings.get().address, c.expected) << c.name;
  }
  // A form that is gone no longer listens.
  auto form = make();
  form.reset();
  // The test passes when this emit runs without reaching the destroyed form.
  LauncherStartURLPreferences::didSave().emit({"https://new.example/", "about:blank"});
}

TEST_F(LauncherFormTest, LaunchHandsTheRequestOfTheCurrentSettingsOn) {
  auto form = make();
  form->viewModel().setLauncherAddress(" example.com ");
  form->viewModel().setNumberOfTabs(P::three);
  form->viewModel().toggleVPN(true);
  form->viewModel().selectRegion(proxy::RegionType::us);
  form->launchBrowser();
  ASSERT_EQ(launched.size(), 1u);
  // The handed-on request equals one built from the form's current settings and the production
  // configuration. Three tabs and a built-in vpn1/us proxy confirm the view-model calls took
  // effect.
  EXPECT_EQ(launched[0], makeLaunchRequest(form->viewModel().settings.get(), AppConfiguration::production()));
  EXPECT_EQ(launched[0].numberOfTabs, 3);
  EXPECT_EQ(launched[0].proxyType,
            proxy::ProxyType::proxy(proxy::ProxySource::builtIn(proxy::VPNType::vpn1, proxy::RegionType::us)));
}

// A launch that opened nothing says why until the user acts again: the next launch starts without the words.
TEST_F(LauncherFormTest, ALaunchRefusalStaysUntilDismissedOrTheNextLaunch) {
  auto form = make();
  int changes = 0;
  core::ScopedConnection connection = form->signalChanged().connect([&] { ++changes; });
  EXPECT_EQ(form->launchRefusal(), std::nullopt);
  form->dismissLaunchRefusal();
  EXPECT_EQ(changes, 0) << "nothing to take away";

  form->refuseLaunch("No proxy provider for Premium — launch aborted");
  EXPECT_EQ(form->launchRefusal(), "No proxy provider for Premium — launch aborted");
  EXPECT_EQ(changes, 1);
  form->dismissLaunchRefusal();
  EXPECT_EQ(form->launchRefusal(), std::nullopt);
  EXPECT_EQ(changes, 2);

  form->refuseLaunch("No proxy provider for On VPN — launch aborted");
  form->launchBrowser();
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(form->launchRefusal(), std::nullopt);
  // Two further changes: the new refusal, then its removal by launchBrowser, which also hands one
  // request on although the address is empty.
  EXPECT_EQ(changes, 4);
}

TEST_F(LauncherFormTest, TellsTheViewWhenARemoteFetchOrThePremiumListChanged) {
  auto form = make();
  int changes = 0;
  core::ScopedConnection connection = form->signalChanged().connect([&] { ++changes; });
  // A remote-config change is forwarded to the view as exactly one change.
  remote.changed.emit();
  EXPECT_EQ(changes, 1);
  premium.publish(false, true);
  EXPECT_EQ(changes, 3);  // the message cleared, then the list itself
  form->viewModel().setLauncherAddress("a");
  // Editing the address through the view model also reaches the form's signal.
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace tamberlyne::launcher
