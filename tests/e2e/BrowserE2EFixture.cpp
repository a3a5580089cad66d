/*
 * Sets up a real-engine browser window for end-to-end tests. The constructor installs the main
 * loop, the analytics client and the crash-reporting manager as process-wide shared objects, and
 * builds the engine so that each network session it configures trusts the test certificate.
 * openWindow puts a window state with its proxy pool into a GTK window, and registers every tab's
 * web view and network session with the finalization watcher, again each time a tab's view ID
 * changes. The load helpers turn the main loop until a title or a failure appears, or until the
 * time limit. TearDown closes the window and checks finalization, and the destructor scans the
 * recorded output for canary secrets before it clears the shared objects.
 */
#include "BrowserE2EFixture.h"

#include <algorithm>

#include "MainContextWait.h"
#include "browser/gtk/WebKitWebViewAdapter.h"
#include "core/AnalyticsManager.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/ProxyPoolService.h"

namespace tamberlyne::e2e {

using namespace std::chrono_literals;

BrowserE2EFixture::BrowserE2EFixture() {
  // The result is only stored here; SetUp asserts it, so construction goes on even without a
  // display.
  displayReady_ = gtk_init_check();
  core::setMainLoop(&loop_);
  core::AnalyticsManager::setClient(&analytics_);
  core::CrashReportingManager::setSharedForTesting(&crashManager_);
  // The callback captures this, so the fixture must outlive the engine and its sessions; it runs
  // for each session the engine configures.
  engine_ = std::make_unique<browser::gtk::WebKitWebEngine>(browser::gtk::WebKitWebEngine::Options{
      .configureSession = [this](WebKitNetworkSession* session) { trustTestCertificate(session); }});
}

void BrowserE2EFixture::trustTestCertificate(WebKitNetworkSession* session) const {
  // The test certificate is trusted for the loopback origins on the test's sessions only.
  GTlsCertificate* tls = g_tls_certificate_new_from_file(certificate_.certificateFile.c_str(), nullptr);
  // A certificate that fails to load adds no trust, and HTTPS loads to the loopback origins then
  // fail as insecure connections.
  if (tls) {
    webkit_network_session_allow_tls_certificate_for_host(session, tls, "127.0.0.1");
    webkit_network_session_allow_tls_certificate_for_host(session, tls, "127.0.0.7");
    g_object_unref(tls);
  }
}

void BrowserE2EFixture::closeWindow() {
  // The observers are disconnected first so that watchEngineObjects cannot run while the tabs are
  // torn down.
  tabsWatch_.disconnect();
  viewWatches_.clear();
  container_.reset();
  state_.reset();
  if (gtkWindow_) gtk_window_destroy(GTK_WINDOW(gtkWindow_));
  gtkWindow_ = nullptr;
}

// The window is closed before the check so that its views and sessions have a chance to be freed.
void BrowserE2EFixture::TearDown() {
  closeWindow();
  finalization_.expectAllDeleted();
}

void BrowserE2EFixture::watchEngineObjects(browser::TabModel& tab) {
  // The dynamic_cast to a reference throws std::bad_cast if the tab's view is not a WebKit
  // adapter.
  auto& adapter = dynamic_cast<browser::gtk::WebKitWebViewAdapter&>(tab.webView());
  finalization_.assertObjectIsDeletedWhenTestFinishes(adapter.webKitView(), "the web view of tab " + tab.id().toString());
  finalization_.assertObjectIsDeletedWhenTestFinishes(adapter.store()->session(),
                                                      "the network session of tab " + tab.id().toString());
}

BrowserE2EFixture::~BrowserE2EFixture() {
  closeWindow();
  runFor(100ms);  // let WebKit settle the views' teardown before the servers go
  // This runs after the window is closed and the loop has settled, so output written during
  // teardown is scanned too.
  for (const auto& hit : canaryHits(logs_, analytics_, crashReporter_)) ADD_FAILURE() << "a secret was written out: " << hit;
  // The shared objects are cleared in the reverse order of the constructor.
  core::CrashReportingManager::setSharedForTesting(nullptr);
  core::AnalyticsManager::setClient(nullptr);
  core::setMainLoop(nullptr);
}

proxy::AuthProxy BrowserE2EFixture::authProxy(const Tinyproxy& proxy) const {
  return authProxy(proxy.port(), proxy.options().username, proxy.options().password);
}

proxy::AuthProxy BrowserE2EFixture::authProxy(std::uint16_t port, std::string username, std::string password) const {
  // Each call makes a new random ID, so two calls for the same proxy give distinct entries.
  return {core::Uuid::random(), "127.0.0.1", port, std::move(username), std::move(password)};
}

browser::BrowserWindowState& BrowserE2EFixture::openWindow(WindowOptions options) {
  closeWindow();
  proxy::ProxyPoolService pool;
  // With no proxies the window uses the local proxy type and the pool has no provider.
  const bool local = options.proxies.empty();
  if (!local)
    pool.setProvider(
        std::make_unique<proxy::ListAuthProxyProvider>(options.proxies, proxy::ProxyRotationType::linear));
  browser::BrowserWindowState::Options windowOptions{
      .proxyType = local ? proxy::ProxyType::local() : proxy::ProxyType::proxy(proxy::ProxySource::custom()),
      .userAgent = options.userAgent,
      .isolationMode = options.isolation,
      .initialURL = *browser::Url::parse("about:blank"),
      .maxBrowserTabs = 20,
      .timings = {.loadingTimeout = 20s, .requestTimeout = 4s},
      .crashReporting = &crashManager_,
      .analytics = &analytics_};
  state_ = browser::BrowserWindowState::create(*engine_, sessions_, std::move(pool), windowOptions);
  container_ = std::make_unique<browser::gtk::WebViewContainer>(
      *engine_, state_, [weak = std::weak_ptr<browser::BrowserWindowState>(state_)](const browser::Url& url) {
        if (auto state = weak.lock()) state->addTab(url);
      });
  gtkWindow_ = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), 800, 600);
  gtk_window_set_child(GTK_WINDOW(gtkWindow_), container_->widget());
  gtk_window_present(GTK_WINDOW(gtkWindow_));
  // The observer runs on each change of the tab list; entries for closed tabs stay in viewWatches_
  // with expired weak pointers.
  tabsWatch_ = state_->tabs.observe([this](const browser::BrowserWindowState::Tabs& tabs) {
    for (const auto& tab : tabs) {
      const bool known = std::any_of(viewWatches_.begin(), viewWatches_.end(),
                                     [&](const auto& watch) { return watch.first.lock() == tab; });
      if (known) continue;
      watchEngineObjects(*tab);
      // The connection lives in viewWatches_, and the raw tab pointer is used only while that
      // connection lasts.
      viewWatches_.emplace_back(tab, tab->webViewID.observe([this, tab = tab.get()](const core::Uuid&) {
        watchEngineObjects(*tab);  // a burn: the tab's new view and session
      }));
    }
  });
  // The first tab is added only after the observer is connected, so its view and session are
  // watched too.
  state_->addTab(std::nullopt);
  return *state_;
}

std::string BrowserE2EFixture::loadForTitle(browser::TabModel& tab, const std::string& url,
                                            const std::string& titlePrefix) {
  tab.title.set("");  // so that the previous page's title cannot pass for the new one's
  // Nor an error page shown before (it stays until the new page commits) for this load's failure.
  bool failed = false;
  core::ScopedConnection watch = tab.navigationFailure.observe(
      [&](const std::optional<browser::TabNavigationFailure>& failure) { failed = failed || failure.has_value(); });
  tab.load(*browser::Url::parse(url));
  // rfind(prefix, 0) == 0 is a starts-with test, so with prefix "page" a title "page 2" passes; on
  // a time-out, whatever title the tab has is returned.
  runUntil([&] { return tab.title.get().rfind(titlePrefix, 0) == 0 || failed; }, 20s);
  return tab.title.get();
}

std::optional<browser::TabNavigationFailure> BrowserE2EFixture::loadForFailure(browser::TabModel& tab,
                                                                               const std::string& url) {
  // A failure shown before must not pass for this load's: wait for a new one.
  bool failed = false;
  core::ScopedConnection watch = tab.navigationFailure.observe(
      [&](const std::optional<browser::TabNavigationFailure>& failure) { failed = failed || failure.has_value(); });
  tab.load(*browser::Url::parse(url));
  runUntil([&] { return failed; }, 20s);
  // On a time-out this returns nullopt rather than a failure left over from an earlier load.
  if (!failed) return std::nullopt;
  return tab.navigationFailure.get();
}

std::vector<std::string> BrowserE2EFixture::peers() const {
  std::vector<std::string> seen;
  for (const auto& request : origin_.requests())
    if (std::find(seen.begin(), seen.end(), request.peerAddress) == seen.end()) seen.push_back(request.peerAddress);
  return seen;
}

}  // namespace tamberlyne::e2e

namespace tamberlyne::e2e {

std::vector<OriginRequest> BrowserE2EFixture::expectNoCredentialsReachedTheOrigins() const {
  // Both servers' requests are merged, and each header is checked with EXPECT so that every
  // offending request is reported.
  std::vector<OriginRequest> all = origin_.requests();
  for (const auto& request : crossOrigin_.requests()) all.push_back(request);
  for (const auto& request : all) {
    EXPECT_EQ(request.proxyAuthorization, "") << request.scheme << " " << request.path;
    EXPECT_EQ(request.authorization, "") << request.scheme << " " << request.path;
  }
  return all;
}

}  // namespace tamberlyne::e2e
