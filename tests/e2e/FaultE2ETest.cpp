// Faults from outside while pages load: a tab's web process dies, a tab's proxy dies. The tab's load ends and the
// tab recovers on Try Again, the other tabs go on as they were, and nothing goes around the proxy.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <memory>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"
#include "browser/TabNavigationDelegate.h"
#include "browser/gtk/WebKitWebViewAdapter.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;
using Kind = browser::TabNavigationFailure::Kind;

class FaultE2ETest : public BrowserE2EFixture {
 protected:
  WebKitWebView* webKitView(browser::TabModel& tab) {
    auto* adapter = dynamic_cast<browser::gtk::WebKitWebViewAdapter*>(&tab.webView());
    return adapter ? adapter->webKitView() : nullptr;
  }
};

TEST_F(FaultE2ETest, AProxyKilledDuringALoadEndsItAsAProxyFailureAndNothingGoesDirect) {
  for (const std::string scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    origin_.clear();
    auto doomed = std::make_unique<Tinyproxy>(dir_.path() / ("doomed-" + scheme),
                                              Tinyproxy::Options{"userD", kCanaryProxyPasswordC, "127.0.0.6"});
    openWindow({.proxies = {authProxy(*doomed)}});
    const std::string address = scheme == "https" ? origin_.httpsUrl("/slow") : origin_.httpUrl("/slow");
    tab(0).load(*browser::Url::parse(address));
    ASSERT_TRUE(runUntil([&] { return !origin_.requestsFor("/slow").empty(); }, 20s));
    doomed.reset();  // killed while the origin is still answering through it
    ASSERT_TRUE(runUntil([&] { return tab(0).showsErrorPage(); }, 20s));
    const auto failure = tab(0).navigationFailure.get();
    EXPECT_EQ(failure->kind, Kind::proxyUnavailable) << failure->domain << " " << failure->code;
    EXPECT_EQ(failure->failingURL, browser::Url::parse(address));
    EXPECT_FALSE(tab(0).isLoading.get());
    runFor(300ms);  // no retry and no direct attempt follows
    EXPECT_EQ(origin_.requestsFor("/slow").size(), 1u);
    for (const auto& peer : peers()) EXPECT_NE(peer, kDirectAddress);
  }
}

TEST_F(FaultE2ETest, ASiteThatHangsUpThroughALiveProxyIsALostConnectionNotAProxyFailure) {
  // The same break as a killed proxy's, seen from the tab, but the proxy is still there. (A plain http site that
  // hangs up gets tinyproxy's own error page instead.)
  openWindow({.proxies = {authProxy(proxyA_)}});
  const std::string address = origin_.httpsUrl("/cut");
  const auto failure = loadForFailure(tab(0), address);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Kind::connectionLost) << failure->domain << " " << failure->code;
  EXPECT_EQ(failure->failingURL, browser::Url::parse(address));
  EXPECT_FALSE(tab(0).isLoading.get());
  const auto requests = origin_.requestsFor("/cut");
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) EXPECT_EQ(request.peerAddress, "127.0.0.2");  // proxy A's
}

TEST_F(FaultE2ETest, AWebProcessKilledDuringALoadShowsTheTabsFailureTouchesNoOtherTabAndTryAgainRecovers) {
  openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)}});
  window().addTab(std::nullopt);
  ASSERT_EQ(loadForTitle(tab(1), origin_.httpUrl("/page"), "page"), "page");
  WebKitWebView* other = webKitView(tab(1));
  const auto otherViewID = tab(1).webViewID.get();

  const std::string address = origin_.httpUrl("/stall");
  tab(0).load(*browser::Url::parse(address));
  WebKitWebView* view = webKitView(tab(0));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(runUntil([&] { return !origin_.requestsFor("/stall").empty(); }, 20s));
  ASSERT_TRUE(tab(0).isLoading.get());
  webkit_web_view_terminate_web_process(view);

  // The tab shows its failure at once, stops loading, and nothing loads again by itself.
  ASSERT_TRUE(runUntil([&] { return tab(0).showsErrorPage(); }, 20s)) << "the dead page showed no failure";
  runFor(500ms);
  EXPECT_EQ(crashReporter_.nonFatals.size(), 1u);
  const auto failure = tab(0).navigationFailure.get();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, browser::processTerminationFailure(browser::Url::parse(address)));
  EXPECT_FALSE(tab(0).isLoading.get());
  EXPECT_EQ(origin_.requestsFor("/stall").size(), 1u);

  // The other tab kept its view and its page.
  EXPECT_EQ(tab(1).webViewID.get(), otherViewID);
  EXPECT_EQ(webKitView(tab(1)), other);
  EXPECT_EQ(tab(1).title.get(), "page");
  EXPECT_FALSE(tab(1).navigationFailure.get().has_value());

  // Try Again: the tab loads the address it failed on, in a new web process, through its own proxy.
  tab(0).reload();
  ASSERT_TRUE(runUntil([&] { return tab(0).title.get() == "stall" && !tab(0).isLoading.get(); }, 30s));
  EXPECT_FALSE(tab(0).showsErrorPage());
  EXPECT_EQ(crashReporter_.nonFatals.size(), 1u);
  const auto requests = origin_.requestsFor("/stall");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.back().peerAddress, "127.0.0.2");  // proxy A's
}

TEST_F(FaultE2ETest, AWebProcessKilledUnderALoadedPageShowsTheFailureAndTryAgainRecovers) {
  openWindow({.proxies = {authProxy(proxyA_)}});
  const std::string address = origin_.httpUrl("/page");
  ASSERT_EQ(loadForTitle(tab(0), address, "page"), "page");
  ASSERT_TRUE(runUntil([&] { return !tab(0).isLoading.get(); }, 20s));
  const auto requestsBefore = origin_.requestsFor("/page").size();
  webkit_web_view_terminate_web_process(webKitView(tab(0)));
  ASSERT_TRUE(runUntil([&] { return tab(0).showsErrorPage(); }, 20s)) << "the dead page showed no failure";
  EXPECT_EQ(tab(0).navigationFailure.get(), browser::processTerminationFailure(browser::Url::parse(address)));
  runFor(300ms);
  EXPECT_EQ(origin_.requestsFor("/page").size(), requestsBefore);
  tab(0).reload();
  ASSERT_TRUE(runUntil([&] { return !tab(0).showsErrorPage() && !tab(0).isLoading.get(); }, 20s));
  EXPECT_EQ(origin_.requestsFor("/page").size(), requestsBefore + 1);
  EXPECT_EQ(crashReporter_.nonFatals.size(), 1u);
}

}  // namespace
}  // namespace tamberlyne::e2e
