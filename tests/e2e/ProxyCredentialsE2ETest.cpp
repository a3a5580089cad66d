// A pool proxy's credentials stay between the program and the proxy: no request of a proxied tab carries them to a
// site (plain or TLS, a WebSocket handshake, a site's own challenge, after a burn); cross-origin parts of a page load
// through the tab's own proxy; and a closed or burned tab leaves no web view, network session or relay endpoint
// behind.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"
#include "browser/gtk/WebKitWebViewAdapter.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;

bool acceptsConnections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// What a tab's engine objects are, to watch them go while the window stays open (the fixture checks at its end
// that every view and session went).
struct EngineObjects {
  testing::FinalizationWatcher watcher;
  std::uint16_t relayPort = 0;

  explicit EngineObjects(browser::TabModel& tab) {
    auto& adapter = dynamic_cast<browser::gtk::WebKitWebViewAdapter&>(tab.webView());
    watcher.assertObjectIsDeletedWhenTestFinishes(adapter.webKitView(), "the tab's web view");
    watcher.assertObjectIsDeletedWhenTestFinishes(adapter.store()->session(), "the tab's network session");
    relayPort = adapter.store()->relayPort().value_or(0);
  }

  // Waits (bounded) for the view and the session to be finalized, then checks that and the closed endpoint.
  void expectGone() {
    watcher.expectAllDeleted(10s);
    EXPECT_FALSE(acceptsConnections(relayPort));
  }
};

class ProxyCredentialsE2ETest : public BrowserE2EFixture {
 protected:
  // Loads the page and waits (bounded) until the origin has seen `count` requests for `path`.
  void loadAndWaitFor(browser::TabModel& tab, const std::string& url, const std::string& path, std::size_t count) {
    tab.load(*browser::Url::parse(url));
    EXPECT_TRUE(runUntil([&] { return origin_.requestsFor(path).size() >= count; }, 20s)) << url;
  }
};

TEST_F(ProxyCredentialsE2ETest, NoRequestOfAProxiedTabCarriesTheProxysCredentials) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)}});
  auto& tab = this->tab(0);
  for (int round = 0; round < 2; ++round) {  // before and after a burn
    SCOPED_TRACE(round == 0 ? "first identity" : "after a burn");
    ASSERT_EQ(loadForTitle(tab, origin_.httpUrl("/page"), "page"), "page");
    EXPECT_TRUE(runUntil([&] { return !origin_.requestsFor("/sub.png").empty(); }, 10s));
    ASSERT_EQ(loadForTitle(tab, origin_.httpsUrl("/page"), "page"), "page");
    EXPECT_TRUE(runUntil([&] { return origin_.requestsFor("/sub.png").size() >= 2; }, 10s));
    EXPECT_TRUE(runUntil([&] { return !origin_.requestsFor("/icon.png").empty(); }, 10s));
    // WebSocket handshakes, plain and over TLS.
    loadAndWaitFor(tab, origin_.httpUrl("/ws"), "/socket", 1);
    loadAndWaitFor(tab, origin_.httpsUrl("/ws"), "/socket", 2);
    // A site's own challenge is the site's: its page shows, and no credential answers it.
    EXPECT_EQ(loadForTitle(tab, origin_.httpUrl("/auth"), "auth"), "auth required");
    EXPECT_EQ(loadForTitle(tab, origin_.httpsUrl("/auth"), "auth"), "auth required");

    const auto seen = expectNoCredentialsReachedTheOrigins();
    std::vector<std::string> schemes;
    for (const auto& request : seen)
      if (request.path == "/socket") schemes.push_back(request.scheme);
    EXPECT_THAT(schemes, ::testing::UnorderedElementsAre("http", "https"));
    const std::string peer = round == 0 ? "127.0.0.2" : "127.0.0.3";
    for (const auto& request : seen) EXPECT_EQ(request.peerAddress, peer) << request.path;

    origin_.clear();
    state.burnProxyAndReload(tab.id());
    ASSERT_TRUE(runUntil([&] { return !origin_.requestsFor("/auth").empty(); }, 20s));  // the burn's reload
    runFor(300ms);
    expectNoCredentialsReachedTheOrigins();
    origin_.clear();
  }
}

TEST_F(ProxyCredentialsE2ETest, CrossOriginPartsOfAPageLoadThroughTheTabsOwnProxy) {
  openWindow({.proxies = {authProxy(proxyA_)}});
  struct Case {
    std::string scheme;
    std::uint16_t port;
    std::string page;
  };
  const Case cases[] = {
      {"http", crossOrigin_.httpPort(), origin_.httpUrl("/cross")},
      {"https", crossOrigin_.httpsPort(), origin_.httpsUrl("/cross")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    origin_.clear();
    crossOrigin_.clear();
    const std::string url = c.page + "?host=127.0.0.7&port=" + std::to_string(c.port);
    EXPECT_EQ(loadForTitle(tab(0), url, "cross "), "cross img=1 font=1 module=1 script=1 fetch=1");
    std::vector<std::string> parts;
    for (const auto& request : crossOrigin_.requests()) {
      parts.push_back(request.path);
      EXPECT_EQ(request.scheme, c.scheme) << request.path;
      EXPECT_EQ(request.peerAddress, "127.0.0.2") << request.path;
    }
    EXPECT_THAT(parts, ::testing::IsSupersetOf({"/x/img.png", "/x/font.ttf", "/x/module.js", "/x/classic.js",
                                                "/x/data.json"}));
    for (const auto& request : origin_.requests()) EXPECT_EQ(request.peerAddress, "127.0.0.2") << request.path;
    expectNoCredentialsReachedTheOrigins();
  }
}

TEST_F(ProxyCredentialsE2ETest, ClosedAndBurnedTabsLeaveNoViewSessionOrRelayEndpoint) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_), authProxy(proxyC_)}});
  state.addTab(std::nullopt);
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpsUrl("/page"), "page"), "page");
  ASSERT_EQ(loadForTitle(tab(1), origin_.httpsUrl("/page"), "page"), "page");
  EXPECT_EQ(engine_->relay().openEndpointCount(), 2u);

  // A burn: the old identity's view, session and endpoint go; the tab gets a new endpoint.
  EngineObjects burned(tab(0));
  ASSERT_NE(burned.relayPort, 0);
  EXPECT_TRUE(acceptsConnections(burned.relayPort));
  state.burnProxyAndReload(tab(0).id());
  burned.expectGone();
  EXPECT_EQ(engine_->relay().openEndpointCount(), 2u);
  ASSERT_TRUE(runUntil([&] { return tab(0).title.get() == "page"; }, 20s));

  // A close.
  EngineObjects closed(tab(1));
  EXPECT_TRUE(acceptsConnections(closed.relayPort));
  state.closeTab(tab(1).id());
  closed.expectGone();
  EXPECT_EQ(engine_->relay().openEndpointCount(), 1u);

  // The window closing ends the last one.
  closeWindow();
  EXPECT_EQ(engine_->relay().openEndpointCount(), 0u);
}

}  // namespace
}  // namespace tamberlyne::e2e
