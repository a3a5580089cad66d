// A tab is its own identity: its cookies and storage are its own, and every request it makes (page, subresource,
// icon, a window it opens) reaches the origin only through its own proxy. Per-window isolation is the control case
// that shows the suite can fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"
#include "browser/gtk/WebKitWebViewAdapter.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class IsolationE2ETest : public BrowserE2EFixture {};

TEST_F(IsolationE2ETest, CookiesAndStorageOfOneTabAreInvisibleToAnother) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)}});
  state.addTab(std::nullopt);
  auto& first = tab(0);
  auto& second = tab(1);

  struct Step {
    browser::TabModel& tab;
    std::string url;
    std::string expectedTitle;
    std::string expectedPeer;
  };
  const Step steps[] = {
      {first, origin_.httpUrl("/set?v=A"), "set A", "127.0.0.2"},
      {first, origin_.httpUrl("/echo"), "cookie=tab=A;storage=A", "127.0.0.2"},
      {second, origin_.httpUrl("/echo"), "cookie=;storage=", "127.0.0.3"},
      {first, origin_.httpsUrl("/set?v=S"), "set S", "127.0.0.2"},
      {first, origin_.httpsUrl("/echo"), "cookie=tab=S;storage=S", "127.0.0.2"},
      {second, origin_.httpsUrl("/echo"), "cookie=;storage=", "127.0.0.3"},
  };
  for (const auto& step : steps) {
    const std::string pathAndQuery = step.url.substr(step.url.find('/', 8));
    const std::string path = pathAndQuery.substr(0, pathAndQuery.find('?'));
    origin_.clear();
    EXPECT_EQ(loadForTitle(step.tab, step.url, step.expectedTitle.substr(0, 4)), step.expectedTitle) << step.url;
    // The page came through the tab's own proxy. (An icon fetch of the previous page may land in this step too;
    // it is judged by the check below that nothing ever came direct.)
    const auto pageRequests = origin_.requestsFor(path);
    ASSERT_FALSE(pageRequests.empty()) << step.url;
    for (const auto& request : pageRequests) EXPECT_EQ(request.peerAddress, step.expectedPeer) << step.url;
    for (const auto& peer : peers()) EXPECT_TRUE(peer == "127.0.0.2" || peer == "127.0.0.3") << peer;
  }
}

TEST_F(IsolationE2ETest, EveryRequestOfEachTabGoesOnlyThroughItsOwnProxy) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_), authProxy(proxyC_)}});
  state.addTab(std::nullopt);
  struct Expected {
    std::size_t tab;
    std::string peer;
  };
  for (const auto& [index, peer] : {Expected{0, "127.0.0.2"}, Expected{1, "127.0.0.3"}}) {
    origin_.clear();
    // The title can arrive before the image is asked for, and a new load would cancel it: wait (bounded) for the
    // image of each page before going on.
    ASSERT_EQ(loadForTitle(tab(index), origin_.httpUrl("/page"), "page"), "page");
    EXPECT_TRUE(runUntil([&] { return origin_.requestsFor("/sub.png").size() >= 1; }, 10s));
    ASSERT_EQ(loadForTitle(tab(index), origin_.httpsUrl("/page"), "page"), "page");
    EXPECT_TRUE(runUntil([&] { return origin_.requestsFor("/sub.png").size() >= 2; }, 10s));
    // The engine fetches the icon after the page; wait for it (bounded) before judging.
    EXPECT_TRUE(runUntil([&] { return !origin_.requestsFor("/icon.png").empty(); }, 10s));
    EXPECT_TRUE(runUntil([&] { return tab(index).favicon.get() != nullptr; }, 5s));
    EXPECT_EQ(origin_.requestsFor("/page").size(), 2u);
    EXPECT_EQ(origin_.requestsFor("/sub.png").size(), 2u);
    EXPECT_THAT(peers(), ElementsAre(peer));
  }

  // A window the page opens becomes a tab of its own, on the next slot, behind that slot's proxy.
  origin_.clear();
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/popup"), "popup"), "popup");
  auto* adapter = dynamic_cast<browser::gtk::WebKitWebViewAdapter*>(&tab(0).webView());
  ASSERT_NE(adapter, nullptr);
  // Script run by the embedder counts as a user gesture, as a click would.
  webkit_web_view_evaluate_javascript(adapter->webKitView(), "document.getElementById('open').click();", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(runUntil([&] { return state.tabs.get().size() == 3 && tab(2).title.get() == "opened"; }, 20s));
  const auto opened = origin_.requestsFor("/opened");
  ASSERT_FALSE(opened.empty());
  for (const auto& request : opened) EXPECT_EQ(request.peerAddress, "127.0.0.5");
  EXPECT_THAT(peers(), UnorderedElementsAre("127.0.0.2", "127.0.0.5"));
}

TEST_F(IsolationE2ETest, BurnGivesTheNextProxyOfTheSlotAndAnEmptyStore) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)}});
  auto& burned = tab(0);
  const auto id = burned.id();
  const auto slot = burned.sessionSlot();
  ASSERT_EQ(loadForTitle(burned, origin_.httpUrl("/set?v=A"), "set"), "set A");
  ASSERT_EQ(loadForTitle(burned, origin_.httpUrl("/echo"), "cookie"), "cookie=tab=A;storage=A");

  origin_.clear();
  burned.title.set("");
  state.burnProxyAndReload(id);
  // The container loads the pending address into the new web view.
  ASSERT_TRUE(runUntil([&] { return burned.title.get().rfind("cookie", 0) == 0; }, 20s));
  EXPECT_EQ(burned.title.get(), "cookie=;storage=");
  EXPECT_EQ(state.tabs.get().size(), 1u);
  EXPECT_EQ(tab(0).id(), id);
  EXPECT_EQ(tab(0).sessionSlot(), slot);
  ASSERT_TRUE(burned.authProxy.get().has_value());
  EXPECT_EQ(burned.authProxy.get()->port, proxyB_.port());
  const auto reloads = origin_.requestsFor("/echo");
  ASSERT_FALSE(reloads.empty());
  for (const auto& request : reloads) EXPECT_EQ(request.peerAddress, "127.0.0.3");
  // An icon fetch that the old view started before the burn may still land, through its own proxy A; nothing ever
  // comes direct.
  for (const auto& peer : peers()) EXPECT_TRUE(peer == "127.0.0.2" || peer == "127.0.0.3") << peer;
}

TEST_F(IsolationE2ETest, UnderPerWindowIsolationTabsShareOneStoreAndOneProxy) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_)},
                            .isolation = browser::SessionIsolationMode::perWindow});
  state.addTab(std::nullopt);
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/set?v=W"), "set"), "set W");
  EXPECT_EQ(loadForTitle(tab(1), origin_.httpUrl("/echo"), "cookie"), "cookie=tab=W;storage=W");
  EXPECT_THAT(peers(), ElementsAre("127.0.0.2"));
}

}  // namespace
}  // namespace tamberlyne::e2e
