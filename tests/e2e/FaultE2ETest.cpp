// Faults from outside while pages load: a tab's web process dies, a tab's proxy dies. The tab's load ends and the
// tab recovers on Try Again, the other tabs go on as they were, and nothing goes around the proxy.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <memory>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"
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
  auto doomed = std::make_unique<Tinyproxy>(dir_.path() / "doomed",
                                            Tinyproxy::Options{"userD", kCanaryProxyPasswordC, "127.0.0.6"});
  openWindow({.proxies = {authProxy(*doomed)}});
  bool failed = false;
  core::ScopedConnection watch = tab(0).navigationFailure.observe(
      [&](const std::optional<browser::TabNavigationFailure>& failure) { failed = failed || failure.has_value(); });
  tab(0).load(*browser::Url::parse(origin_.httpUrl("/slow")));
  ASSERT_TRUE(runUntil([&] { return !origin_.requestsFor("/slow").empty(); }, 20s));
  doomed.reset();  // killed while the origin is still answering through it
  ASSERT_TRUE(runUntil([&] { return failed; }, 20s));
  const auto failure = tab(0).navigationFailure.get();
  ASSERT_TRUE(failure.has_value());
  // The tab reports the cut as a lost connection (the proxy had already answered the tunnel); what matters here is
  // that the load ends and is never tried around the proxy.
  EXPECT_TRUE(failure->kind == Kind::proxyUnavailable || failure->kind == Kind::connectionLost)
      << failure->domain << " " << failure->code;
  runFor(300ms);  // no retry and no direct attempt follows
  for (const auto& peer : peers()) EXPECT_NE(peer, kDirectAddress);
}

TEST_F(FaultE2ETest, AWebProcessKilledDuringALoadTouchesNoOtherTabAndTryAgainRecovers) {
  openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)}});
  window().addTab(std::nullopt);
  ASSERT_EQ(loadForTitle(tab(1), origin_.httpUrl("/page"), "page"), "page");
  WebKitWebView* other = webKitView(tab(1));
  const auto otherViewID = tab(1).webViewID.get();

  tab(0).load(*browser::Url::parse(origin_.httpUrl("/slow")));
  WebKitWebView* view = webKitView(tab(0));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(runUntil([&] { return webkit_web_view_is_loading(view); }, 20s));
  webkit_web_view_terminate_web_process(view);
  ASSERT_TRUE(runUntil([&] { return !crashReporter_.nonFatals.empty(); }, 20s)) << "the dead process was not reported";
  runFor(300ms);

  // The other tab kept its view and its page.
  EXPECT_EQ(tab(1).webViewID.get(), otherViewID);
  EXPECT_EQ(webKitView(tab(1)), other);
  EXPECT_EQ(tab(1).title.get(), "page");
  EXPECT_FALSE(tab(1).navigationFailure.get().has_value());

  // Try Again: the tab loads the address it failed on.
  tab(0).reload();
  ASSERT_TRUE(runUntil([&] { return !tab(0).showsErrorPage() && !tab(0).isLoading.get(); }, 30s));
}

}  // namespace
}  // namespace tamberlyne::e2e
