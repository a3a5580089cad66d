// The launch road without a display: which provider a launch draws from, when it aborts, where the window starts,
// what it records and how many tabs it opens.
#include <gtest/gtest.h>

#include <set>

#include "FakeWebEngine.h"
#include "ProxyPoolTestFakes.h"
#include "TestSupport.h"
#include "app/BrowserLaunch.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/TemplatedAuthProxyProvider.h"

namespace tamberlyne::app {
namespace {

using proxy::ProxySource;
using proxy::ProxyType;
using proxy::RegionType;
using proxy::VPNType;

// The host template expands the region, as in the UK region becoming "gb.vpn.example", and the
// username expands a session id drawn from this range.
proxy::ProxyPoolTemplate poolTemplate() {
  proxy::ProxyPoolTemplate pool;
  pool.hostTemplate = "{region}.vpn.example";
  pool.port = 7000;
  pool.usernameTemplate = "s{sessionId}";
  pool.password = "pw";
  pool.sessionIDRange = {0, 99};
  return pool;
}

class BrowserLaunchTest : public testing::TelemetryFixture {
 protected:
  BrowserLaunchTest() {
    // One VPN configuration keyed "vpn1", which is also the key the tests put the pool template
    // under.
    configuration.vpnConfigurations = {{"vpn1", "VPN 1", proxy::RemoteConfigPoolLayout{}}};
    configuration.defaultSearchAddress = "https://default.example/";
    // Twenty tabs at most, the same as the session manager's 20 slots below.
    configuration.maxBrowserTabs = 20;
  }
  ProxyProviderSources sources() {
    // Premium proxies are read through a lambda at call time, so a later assignment to `premium`
    // reaches providers built after it.
    return {templates, [this] { return premium; }};
  }
  std::shared_ptr<browser::BrowserWindowState> launch(const launcher::LaunchRequest& request) {
    return prepareBrowserWindow(request, engine, sessions, configuration, sources());
  }
  // Defaults to one tab and a bare host; tests pass other counts or addresses as needed.
  static launcher::LaunchRequest request(ProxyType type, std::int64_t tabs = 1, std::string address = "a.example") {
    launcher::LaunchRequest r;
    r.address = std::move(address);
    r.numberOfTabs = tabs;
    r.proxyType = type;
    return r;
  }

  // The parameters of the one "browser_launched" event (the tabs' own "tab_opened" events follow it).
  nlohmann::ordered_json launched() const {
    std::vector<nlohmann::ordered_json> found;
    for (const auto& event : analytics.events)
      if (event.name == "browser_launched") found.push_back(event.parameters.value());
    // Fails the test unless exactly one launch event was logged. With none, it returns an empty
    // JSON value so callers never read an empty vector.
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nlohmann::ordered_json() : found.front();
  }

  proxy::testing::MapTemplateProvider templates;
  std::vector<proxy::AuthProxy> premium;
  launcher::AppConfiguration configuration;
  testing::FakeWebEngine engine;
  browser::SessionManager sessions{20};
};

const ProxyType kBuiltIn = ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::uk));
const ProxyType kPremium = ProxyType::proxy(ProxySource::premium(VPNType::vpn1, RegionType::us));
const ProxyType kCustom = ProxyType::proxy(ProxySource::custom());

TEST_F(BrowserLaunchTest, ProviderByProxyType) {
  EXPECT_EQ(proxyProvider(ProxyType::local(), configuration, sources()), nullptr);
  EXPECT_EQ(proxyProvider(kCustom, configuration, sources()), nullptr);
  EXPECT_EQ(proxyProvider(kBuiltIn, configuration, sources()), nullptr);  // no pool template yet
  EXPECT_EQ(proxyProvider(kPremium, configuration, sources()), nullptr);  // empty premium list

  // Once "vpn1" has a pool template, the built-in type gets a templated provider.
  templates.pools["vpn1"] = poolTemplate();
  auto builtIn = proxyProvider(kBuiltIn, configuration, sources());
  ASSERT_NE(dynamic_cast<proxy::TemplatedAuthProxyProvider*>(builtIn.get()), nullptr);
  EXPECT_EQ(builtIn->nextProxy()->host, "gb.vpn.example");

  // Premium rotates linearly through the list; its VPN and region play no part.
  premium = {proxy::testing::proxyNamed("p1"), proxy::testing::proxyNamed("p2")};
  auto list = proxyProvider(kPremium, configuration, sources());
  auto* listProvider = dynamic_cast<proxy::ListAuthProxyProvider*>(list.get());
  ASSERT_NE(listProvider, nullptr);
  EXPECT_EQ(listProvider->rotation(), proxy::ProxyRotationType::linear);
  // Linear rotation wraps around: p1, p2, then p1 again.
  EXPECT_EQ(list->nextProxy()->host, "p1");
  EXPECT_EQ(list->nextProxy()->host, "p2");
  EXPECT_EQ(list->nextProxy()->host, "p1");
}

TEST_F(BrowserLaunchTest, ProxiedLaunchWithoutProviderAbortsAndChangesNothingElse) {
  struct Case {
    ProxyType type;
    std::string category;
  };
  // Neither vpn1 nor premium has a source yet, and custom has no provider in any case, so all
  // three must abort.
  for (const auto& c : {Case{kBuiltIn, "On VPN"}, Case{kPremium, "Premium"}, Case{kCustom, "Custom"}}) {
    SCOPED_TRACE(c.category);
    // Clears the logs and breadcrumbs per case, so each case's checks see only what its own launch
    // recorded.
    logs.clear();
    crashReporter.breadcrumbs.clear();
    EXPECT_EQ(launch(request(c.type, 3)), nullptr);
    EXPECT_TRUE(logs.contains("WindowManager: no proxy provider for " + c.category + " — launch aborted"));
    EXPECT_EQ(launchRefusal(c.type), "No proxy provider for " + c.category + " — launch aborted");
    EXPECT_EQ(crashReporter.breadcrumbs,
              std::vector<std::string>{"window_manager: launch aborted - no proxy provider"});
    // An abort leaves no analytics event, no custom value, no taken session slot and no store
    // request.
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_TRUE(crashReporter.customValues.empty());
    EXPECT_EQ(sessions.activeSessions.get(), 0);
    EXPECT_TRUE(engine.storeRequests.empty());
  }
}

TEST_F(BrowserLaunchTest, StartAddressFallbacks) {
  struct Case {
    std::string request;
    std::string defaultAddress;
    std::string expected;
  };
  // Cases in order: a bare host gains https; a blank request falls back to the default address; a
  // blank default falls back to Google; about:blank is kept as it is.
  const std::vector<Case> cases{
      {"a.example", "https://default.example/", "https://a.example"},
      {"   ", "https://default.example/", "https://default.example/"},
      {"", "  ", "https://www.google.com/"},
      {"about:blank", "", "about:blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request + " | " + c.defaultAddress);
    EXPECT_EQ(resolveStartURL(c.request, c.defaultAddress).absoluteString(), c.expected);
  }
}

TEST_F(BrowserLaunchTest, LocalLaunchRecordsTheLaunchAndOpensItsTabs) {
  // A blank address, so the window starts at the configured default address.
  auto r = request(ProxyType::local(), 3, "  ");
  r.isolationMode = browser::SessionIsolationMode::perWindow;
  auto state = launch(r);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->tabs.get().size(), 3u);
  EXPECT_EQ(state->initialURL().absoluteString(), "https://default.example/");
  EXPECT_EQ(state->isolationMode(), browser::SessionIsolationMode::perWindow);
  EXPECT_EQ(crashReporter.customValue("requested_tab_count"), nlohmann::json(3));
  EXPECT_EQ(crashReporter.customValue("session_isolation_mode"), nlohmann::json("perWindow"));
  EXPECT_EQ(crashReporter.customValue("active_vpn_type"), nlohmann::json("Local"));
  EXPECT_EQ(analytics.names().front(), "browser_launched");
  EXPECT_EQ(launched().dump(),
            R"({"connection_category":"Local","tab_count":3,"isolation_mode":"perWindow"})");
}

TEST_F(BrowserLaunchTest, TabCountFollowsTheRequestAndTheFreeSlots) {
  struct Case {
    std::int64_t requested;
    std::int64_t takenElsewhere;
    std::size_t opened;
  };
  // Zero and negative counts still open one tab, and four opens four. With 5 of 20 slots taken, 20
  // requested opens 15. With all 20 taken, no tab opens, yet a window state is still returned.
  for (const auto& c : {Case{0, 0, 1}, Case{-2, 0, 1}, Case{4, 0, 4}, Case{20, 5, 15}, Case{2, 20, 0}}) {
    SCOPED_TRACE(c.requested);
    std::vector<std::int64_t> taken;
    // Taking slots straight from the session manager stands for other windows holding them.
    for (std::int64_t i = 0; i < c.takenElsewhere; ++i) taken.push_back(*sessions.acquireSessionSlot());
    analytics.events.clear();
    {
      auto state = launch(request(ProxyType::local(), c.requested));
      ASSERT_NE(state, nullptr);
      EXPECT_EQ(state->tabs.get().size(), c.opened);
      // The request is reported as asked, not as opened.
      EXPECT_EQ(crashReporter.customValue("requested_tab_count"), nlohmann::json(c.requested));
      EXPECT_EQ(launched().at("tab_count"), c.requested);
    }
    for (auto slot : taken) sessions.releaseSessionSlot(slot);
    EXPECT_EQ(sessions.activeSessions.get(), 0);  // a dropped window gives its slots back
  }
}

TEST_F(BrowserLaunchTest, ProxiedLaunchGivesEveryTabItsOwnProxy) {
  templates.pools["vpn1"] = poolTemplate();
  auto state = launch(request(kBuiltIn, 3));
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->tabs.get().size(), 3u);
  std::set<std::string> users;
  // Each tab's username comes from its own session id, so three distinct names mean three distinct
  // proxies.
  for (const auto& tab : state->tabs.get()) users.insert(tab->authProxy.get().value().username);
  EXPECT_EQ(users.size(), 3u);
  EXPECT_EQ(crashReporter.customValue("active_vpn_type"), nlohmann::json(kBuiltIn.displayName()));
  EXPECT_EQ(launched().at("connection_category"), "On VPN");
}

}  // namespace
}  // namespace tamberlyne::app
