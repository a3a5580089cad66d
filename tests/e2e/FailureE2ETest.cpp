// Failures end as clear failures of the tab, and a proxied tab never falls back to a direct connection: refused
// credentials, refused tunnels, dead proxies and proxies that accept and close end the load as a proxy failure
// after a few attempts at most.
#include <gtest/gtest.h>

#include "BrowserE2EFixture.h"
#include "ScriptedProxy.h"
#include "MainContextWait.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;
using Kind = browser::TabNavigationFailure::Kind;

class FailureE2ETest : public BrowserE2EFixture {};

TEST_F(FailureE2ETest, ProxiedTabsFailAsProxyFailuresAndNeverGoDirect) {
  testing::ScriptedProxy challenging(testing::ScriptedProxy::Behaviour::answerAndClose);
  testing::ScriptedProxy closing(testing::ScriptedProxy::Behaviour::closeAtOnce);
  const std::uint16_t dead = closedLoopbackPort();
  struct Case {
    std::string name;
    proxy::AuthProxy proxy;
    std::string url;
    std::int64_t code;
    std::function<int()> proxyAttempts;  // requests the proxy saw, where it can tell
  };
  const Case cases[] = {
      {"tinyproxy refuses the password (https)", authProxy(proxyA_.port(), "userA", "wrongPass7f3"),
       origin_.httpsUrl("/page"), 307, [&] { return proxyA_.countRequests("CONNECT "); }},
      {"proxy keeps asking (http)", authProxy(challenging.port(), "user", "pass"), origin_.httpUrl("/page"), 307,
       [&] { return challenging.connectionCount(); }},
      {"proxy keeps asking (https)", authProxy(challenging.port(), "user", "pass"), origin_.httpsUrl("/page"), 307,
       [&] { return challenging.connectionCount(); }},
      {"proxy accepts and closes (http)", authProxy(closing.port(), "user", "pass"), origin_.httpUrl("/page"), 311,
       [&] { return closing.connectionCount(); }},
      {"proxy accepts and closes (https)", authProxy(closing.port(), "user", "pass"), origin_.httpsUrl("/page"), 311,
       [&] { return closing.connectionCount(); }},
      {"dead proxy (http)", authProxy(dead, "user", "pass"), origin_.httpUrl("/page"), 311, nullptr},
      {"dead proxy (https)", authProxy(dead, "user", "pass"), origin_.httpsUrl("/page"), 311, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openWindow({.proxies = {c.proxy}});
    const int attemptsBefore = c.proxyAttempts ? c.proxyAttempts() : 0;
    const auto failure = loadForFailure(tab(0), c.url);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, Kind::proxyUnavailable);
    EXPECT_EQ(failure->domain, "tamberlyne-proxy-error");
    EXPECT_EQ(failure->code, c.code);
    EXPECT_EQ(failure->failingURL, browser::Url::parse(c.url));
    runFor(300ms);  // nothing may follow: no retry storm, no direct attempt
    if (c.proxyAttempts) {
      EXPECT_GE(c.proxyAttempts() - attemptsBefore, 1);
      EXPECT_LE(c.proxyAttempts() - attemptsBefore, 3);
    }
    EXPECT_FALSE(tab(0).isLoading.get());
  }
  EXPECT_TRUE(origin_.requests().empty());
  EXPECT_FALSE(logs_.contains("wrongPass7f3"));
}

TEST_F(FailureE2ETest, PlainHttpThroughARefusingTinyproxyShowsItsAnswerAndNeverReachesTheOrigin) {
  // tinyproxy answers a wrong password with 401 and a WWW-Authenticate of its own, which for a plain http request
  // no client can tell from a site's challenge: the tab shows tinyproxy's page (with any proxy that says 407, the
  // load ends as a proxy failure, see above).
  openWindow({.proxies = {authProxy(proxyA_.port(), "userA", "wrongPass7f3")}});
  tab(0).load(*browser::Url::parse(origin_.httpUrl("/page")));
  ASSERT_TRUE(runUntil([&] { return tab(0).webView().title().value_or("") != ""; }, 20s));
  EXPECT_NE(tab(0).title.get(), "page");
  EXPECT_GE(proxyA_.countRequests("GET http://"), 1);
  EXPECT_TRUE(origin_.requests().empty());
}

TEST_F(FailureE2ETest, LocalTabFailuresAreClassified) {
  const std::uint16_t closed = closedLoopbackPort();
  struct Case {
    std::string url;
    Kind kind;
  };
  const Case cases[] = {
      {origin_.httpUrl("/loop"), Kind::tooManyRedirects},
      {origin_.httpUrl("/slow"), Kind::timedOut},
      {"http://127.0.0.1:" + std::to_string(closed) + "/", Kind::cannotConnect},
      {"foo://bar", Kind::invalidAddress},
  };
  openWindow({});
  for (const auto& c : cases) {
    const auto failure = loadForFailure(tab(0), c.url);
    ASSERT_TRUE(failure.has_value()) << c.url;
    EXPECT_EQ(failure->kind, c.kind) << c.url << ": " << failure->domain << " " << failure->code;
  }
}

TEST_F(FailureE2ETest, PagesHaveNoWebRTCAndSendTheWindowsUserAgent) {
  openWindow({.userAgent = "TamberlyneE2E/1.0"});
  EXPECT_EQ(loadForTitle(tab(0), origin_.httpUrl("/webrtc"), "webrtc="), "webrtc=undefined");
  const auto requests = origin_.requestsFor("/webrtc");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().userAgent, "TamberlyneE2E/1.0");
}

}  // namespace
}  // namespace tamberlyne::e2e
