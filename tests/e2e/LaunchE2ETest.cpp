// The whole launch road on the real engine: the remote configuration (a service on loopback) delivers the built-in
// VPN's pool, whose template points at four real tinyproxies on one port of four loopback addresses; a launch with
// three tabs opens the window, each tab reaches the origin through a proxy of its own, and Burn from the toolbar
// moves the selected tab to the fourth proxy with an empty store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "GtkTestSupport.h"
#include "WidgetImage.h"
#include "OriginServer.h"
#include "RemoteConfigTestServer.h"
#include "TestSupport.h"
#include "Tinyproxy.h"
#include "app/gtk/WindowManager.h"
#include "browser/gtk/WebKitWebEngine.h"
#include "chrome/gtk/BrowserRootView.h"
#include "core/GLibMainLoop.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/HttpTransport.h"
#include "core/RemoteConfigManager.h"
#include "proxy/RemoteProxyConfig.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/ThemeManager.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;

// The pool size. The number of tinyproxies started, hostCount and the session id range 0..3 all
// follow it, and with a three-tab launch one proxy is left over for Burn to move to.
constexpr int kProxies = 4;

// The fixture wires the real app together. It sets the process-wide hooks (main loop, analytics,
// crash reporting, remote config) before anything uses them, and the destructor clears them again.
class LaunchE2ETest : public ::testing::Test {
 protected:
  LaunchE2ETest() {
    core::setMainLoop(&loop);
    core::AnalyticsManager::setClient(&analytics);
    core::CrashReportingManager::setSharedForTesting(&crashManager);
    design::gtk::ThemeStyleProvider::install(*light, *dark);

    // All four proxies share this one port and differ only by listen address, which matches the
    // pool's single "port" and its host template.
    const std::uint16_t port = closedLoopbackPort();
    for (int i = 0; i < kProxies; ++i) {
      Tinyproxy::Options options{"user0", "pool-pass", outgoingAddress(i)};
      options.listenAddress = "127.0.1." + std::to_string(i + 1);
      options.port = port;
      // Every proxy accepts user0 through user3 with the shared password, so any session id the
      // app picks for a tab authenticates at any host.
      for (int user = 1; user < kProxies; ++user) options.moreUsers.push_back("user" + std::to_string(user));
      proxies.push_back(std::make_unique<Tinyproxy>(dir.path() / ("proxy" + std::to_string(i)), options));
    }
    nlohmann::json pool = {{"hostTemplate", "127.0.1.{hostIndex}"}, {"hostCount", kProxies}, {"port", port},
                           {"usernameTemplate", "user{sessionId}"}, {"password", "pool-pass"},
                           {"sessionIdMin", 0}, {"sessionIdMax", kProxies - 1}};
    nlohmann::json document = {{"schemaVersion", 1}, {"pools", {{"vpn1", pool}}}};
    // The pool document is dumped to text and nested under the built-in VPN key, so the service
    // serves a JSON object whose value is itself JSON text.
    remoteService.serve(nlohmann::json{{proxy::kBuiltInVPNConfigKey, document.dump()}}.dump());

    core::HttpRemoteConfigClient::Options options;
    options.url = remoteService.url();
    options.cacheFile = dir.path() / "remote-config.json";
    // The remote service is plain HTTP on loopback, so the client must be allowed to use it.
    options.allowLoopbackHttp = true;
    remote = std::make_unique<core::RemoteConfigManager>(
        std::make_unique<core::HttpRemoteConfigClient>(options, std::make_shared<core::CurlHttpTransport>()));
    core::RemoteConfigManager::setSharedForTesting(remote.get());
    proxy::RemoteProxyConfig::registerDefaults(*remote);

    // Every network session the engine makes trusts the generated self-signed certificate for
    // 127.0.0.1. If the file cannot be loaded, the session is left as it is.
    manager.setWebEngine(std::make_shared<browser::gtk::WebKitWebEngine>(browser::gtk::WebKitWebEngine::Options{
        .configureSession = [this](WebKitNetworkSession* session) {
          GTlsCertificate* tls = g_tls_certificate_new_from_file(certificate.certificateFile.c_str(), nullptr);
          if (tls) {
            webkit_network_session_allow_tls_certificate_for_host(session, tls, "127.0.0.1");
            g_object_unref(tls);
          }
        }}));
    // The second source always returns an empty list, so the launch can only draw proxies from the
    // remote pool.
    manager.setProxyProviderSources([this] {
      return app::ProxyProviderSources{remoteProxies, [] { return std::vector<proxy::AuthProxy>{}; }};
    });
  }
  ~LaunchE2ETest() override {
    // Windows close before the shared hooks are cleared, because their teardown may still reach
    // those hooks.
    manager.closeAllBrowserWindows();
    testing::pumpUntil([] { return false; }, 100);  // let WebKit settle the views' teardown
    core::RemoteConfigManager::setSharedForTesting(nullptr);
    core::CrashReportingManager::setSharedForTesting(nullptr);
    core::AnalyticsManager::setClient(nullptr);
    core::setMainLoop(nullptr);
  }

  static std::string outgoingAddress(int index) { return "127.0.2." + std::to_string(index + 1); }
  static bool titleStartsWith(browser::TabModel& tab, const std::string& prefix) {
    return tab.title.get().rfind(prefix, 0) == 0;
  }

  // This is the first member, so GTK runs with a software renderer and the application is
  // registered before the loop and every later member is built.
  bool gtkStarted = [] {
    testing::ensureGtkWithSoftwareRenderer();
    if (auto app = testing::gtkTestApplication(); !app->is_registered()) app->register_application();
    return true;
  }();
  core::GLibMainLoop loop;
  testing::RecordingAnalyticsClient analytics;
  testing::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  testing::TempDir dir;
  TestCertificate certificate = TestCertificate::generate(dir.path() / "tls");
  OriginServer origin{certificate};
  std::vector<std::unique_ptr<Tinyproxy>> proxies;
  testing::RemoteConfigTestServer remoteService;
  std::unique_ptr<core::RemoteConfigManager> remote;
  proxy::RemoteProxyConfig remoteProxies;  // over the shared manager: the one this test installs
  std::shared_ptr<design::AppTheme> light = std::make_shared<design::TamberlyneLightTheme>();
  std::shared_ptr<design::AppTheme> dark = std::make_shared<design::TamberlyneDarkTheme>();
  testing::MemoryKeyValueStore preferences;
  design::ThemeManager themeManager{light, dark, preferences};
  browser::SessionManager sessions{20};
  app::WindowManager manager;
};

TEST_F(LaunchE2ETest, BuiltInVPNFromRemoteConfigGivesEachTabItsOwnProxyAndBurnMovesToTheNext) {
  launcher::LaunchRequest request;
  request.address = origin.httpUrl("/set?v=first");
  request.numberOfTabs = 3;
  request.proxyType =
      proxy::ProxyType::proxy(proxy::ProxySource::builtIn(proxy::VPNType::vpn1, proxy::RegionType::uk));
  const auto configuration = launcher::AppConfiguration::production();

  // Before the pool arrives, the launch is refused.
  manager.openBrowserWindow(request, themeManager, sessions, configuration);
  // No pool has been fetched yet, so no proxy can be assigned and no window is made.
  ASSERT_EQ(manager.browserWC(), nullptr);

  bool fetched = false;
  // The fetch completes asynchronously. The main loop is pumped until its callback sets the flag,
  // for up to 10 s.
  remote->fetchRemoteConfig([&] { fetched = true; });
  ASSERT_TRUE(testing::pumpUntil([&] { return fetched; }, 10000));

  manager.openBrowserWindow(request, themeManager, sessions, configuration);
  ASSERT_NE(manager.browserWC(), nullptr);
  auto& root = *manager.browserRootViews().back();
  auto& state = *root.state();
  ASSERT_EQ(state.tabs.get().size(), 3u);
  // Background tabs load when shown: show each once.
  for (const auto& tab : state.tabs.get()) {
    // Selecting a tab is what starts its load, so each tab is selected in turn and its first page
    // is awaited.
    state.selectedTabID.set(tab->id());
    ASSERT_TRUE(testing::pumpUntil([&] { return titleStartsWith(*tab, "set first"); }, 30000)) << tab->title.get();
  }
  std::set<std::string> peers;
  // A /set request arrives from a proxy's outgoing 127.0.2.x address. Three distinct peers
  // therefore means three different proxies.
  for (const auto& request : origin.requestsFor("/set")) peers.insert(request.peerAddress);
  EXPECT_EQ(peers.size(), 3u) << "each tab through its own proxy";
  EXPECT_EQ(peers.count("127.0.0.1"), 0u) << "no tab goes direct";

  // The selected tab keeps its cookie until it burns.
  auto& tab = *state.selectedTab();
  tab.load(*browser::Url::parse(origin.httpUrl("/echo")));
  ASSERT_TRUE(testing::pumpUntil([&] { return titleStartsWith(tab, "cookie="); }, 30000));
  EXPECT_EQ(tab.title.get().rfind("cookie=tab=first", 0), 0u) << tab.title.get();
  // The peer before the burn, kept to show that the burn changes proxy.
  const std::string before = origin.requestsFor("/echo").back().peerAddress;

  // The log is cleared, so the /echo requests that follow can only come from the view made after
  // the burn.
  origin.clear();
  auto* burn = root.chrome().trailingGroup().button(chrome::BrowserToolbarAction::burnProxyAndReload);
  ASSERT_NE(burn, nullptr);
  // Emitting "clicked" takes the same handler path as a user's click on the toolbar button.
  g_signal_emit_by_name(burn->gobj(), "clicked");
  // Both conditions are needed. "cookie=;" with an empty value proves the store is new, and the
  // request log gives the peer to compare.
  ASSERT_TRUE(testing::pumpUntil([&] { return !origin.requestsFor("/echo").empty() &&
                                              titleStartsWith(tab, "cookie=;"); }, 30000))
      << tab.title.get();
  const std::string after = origin.requestsFor("/echo").back().peerAddress;
  EXPECT_NE(after, before);
  // The new peer belongs to none of the three tabs and still lies in the proxies' outgoing range.
  // With four proxies, that leaves only the fourth.
  EXPECT_EQ(peers.count(after), 0u) << "the fourth proxy, not one of the other tabs'";
  EXPECT_EQ(after.rfind("127.0.2.", 0), 0u);
}

}  // namespace
}  // namespace tamberlyne::e2e
