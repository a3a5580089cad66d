/*
 * Checks TabModel, the per-tab state kept over a fake engine's web view. Construction loads the
 * starting address unless it is about:blank. presentFailure and clearFailure lay an error page
 * over the view, and that page changes reload, back and forward, the current URL, the title and
 * the favicon. replaceWebView swaps in a fresh view on a new data store that loads nothing until
 * its pending address is taken. view() always reads the engine's most recently made view, so after
 * a replacement it points at the new one.
 */
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "TestSupport.h"
#include "browser/TabModel.h"

namespace tamberlyne::browser {
namespace {

using testing::url;

class TabModelTest : public testing::TelemetryFixture {
 protected:
  // Each tab gets its own data store under a random id with no proxy, session slot 3 and user
  // agent Agent/1; the last argument, null here, is where the delegate tests pass the callback
  // that collects opened addresses.
  std::unique_ptr<TabModel> makeTab(const std::string& address = "https://site.example/") {
    auto store = engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt);
    return std::make_unique<TabModel>(engine, 3, url(address), store, proxy::ProxyType::local(), std::nullopt,
                                      "Agent/1", nullptr);
  }
  testing::FakeWebView& view() { return *engine.lastView(); }

  // The failure is always cannotConnect with code 39; a missing or unparsable address leaves
  // failingURL empty.
  TabNavigationFailure failure(std::optional<std::string> failing) {
    return {TabNavigationFailure::Kind::cannotConnect, failing ? Url::parse(*failing) : std::nullopt,
            "fake-engine-error", 39};
  }

  testing::FakeWebEngine engine;
};

TEST_F(TabModelTest, ABlankTabSendsNoRequest) {
  auto tab = makeTab("about:blank");
  // about:blank is shown without any load request, and the tab still counts as being on its
  // initial blank page.
  EXPECT_TRUE(view().loads.empty());
  EXPECT_EQ(tab->addressText.get(), "about:blank");
  EXPECT_EQ(tab->title.get(), "New Tab");
  EXPECT_FALSE(tab->hasNavigatedAwayFromInitialBlank.get());
  EXPECT_EQ(view().options.userAgent, "Agent/1");
  EXPECT_EQ(tab->sessionSlot(), 3);
}

TEST_F(TabModelTest, AnyOtherAddressIsRequestedOnce) {
  auto tab = makeTab("https://site.example/a");
  EXPECT_EQ(view().loads, std::vector<Url>{url("https://site.example/a")});
  EXPECT_TRUE(tab->hasNavigatedAwayFromInitialBlank.get());
  // isLoading follows the engine's report that the load started, not the load request itself.
  EXPECT_FALSE(tab->isLoading.get());  // until the engine reports the start
}

TEST_F(TabModelTest, ReloadLoadsTheFailingAddressWhenAnErrorPageShows) {
  auto tab = makeTab();
  tab->presentFailure(failure("https://failed.example/"));
  tab->addressText.set("typed");
  // With a failing address known, reload loads that address and puts it back into the typed text
  // instead of calling the view's own reload, which stays at 0.
  tab->reload();
  EXPECT_EQ(view().loads.back(), url("https://failed.example/"));
  EXPECT_EQ(tab->addressText.get(), "https://failed.example/");
  EXPECT_EQ(view().reloadCount, 0);

  // Without a failing address there is nothing to reload but the view itself, so reloadCount goes
  // to 1.
  tab->presentFailure(failure(std::nullopt));
  tab->reload();
  EXPECT_EQ(view().reloadCount, 1);
}

TEST_F(TabModelTest, ErrorPageSuspendsMediaAndRestrictsHistory) {
  auto tab = makeTab();
  tab->clearFailure();  // nothing shown: no media call
  EXPECT_TRUE(view().mediaCalls.empty());

  view().canGoForwardValue = true;
  tab->presentFailure(failure("https://failed.example/"));
  // Showing the error page makes one media call with true; dismissing it later adds a call with
  // false.
  EXPECT_EQ(view().mediaCalls, std::vector<bool>{true});
  // Forward is disabled while the error page shows, even though the view itself could go forward.
  EXPECT_FALSE(tab->canGoForward.get());
  EXPECT_FALSE(tab->canGoBack.get());  // no history, no page under the error
  tab->goForward();
  EXPECT_EQ(view().forwardCount, 0);
  // With nothing committed under the error page, back is passed to the view's history.
  tab->goBack();  // no committed page: a history step
  EXPECT_EQ(view().backCount, 1);

  view().currentURL = url("https://committed.example/");
  tab->updateNavigationState();
  EXPECT_TRUE(tab->canGoBack.get());
  tab->goBack();  // a committed page lies under the error page: dismiss it instead
  EXPECT_EQ(view().backCount, 1);
  EXPECT_EQ(view().stopCount, 1);
  EXPECT_FALSE(tab->showsErrorPage());
  EXPECT_EQ(view().mediaCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(tab->addressText.get(), "https://committed.example/");
  // Once the error page is dismissed, the view's own forward state shows again.
  EXPECT_TRUE(tab->canGoForward.get());
}

TEST_F(TabModelTest, ReplacedWebViewWaitsForItsHost) {
  auto tab = makeTab();
  bool oldDestroyed = false;
  view().destroyedFlag = &oldDestroyed;
  tab->favicon.set(std::make_shared<PngBytes>(PngBytes{1, 2}));
  tab->isLoading.set(true);
  tab->presentFailure(failure("https://failed.example/"));
  const auto oldID = tab->webViewID.get();

  auto store = engine.makeWebsiteDataStore(core::Uuid::random(), testing::testProxy(1));
  // The old view is destroyed and a new one is built on the given store without loading the
  // address, which is kept as the pending address.
  tab->replaceWebView(store, url("https://next.example/"), std::nullopt);
  EXPECT_TRUE(oldDestroyed);
  EXPECT_TRUE(view().loads.empty());
  EXPECT_EQ(view().store, store);
  EXPECT_NE(tab->webViewID.get(), oldID);
  // The favicon and the loading flag are reset along with the view, but the error page stays
  // shown.
  EXPECT_EQ(tab->favicon.get(), nullptr);
  EXPECT_FALSE(tab->isLoading.get());
  EXPECT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->addressText.get(), "https://next.example/");
  EXPECT_EQ(tab->takePendingURL(), url("https://next.example/"));
  // takePendingURL hands out the pending address only once.
  EXPECT_EQ(tab->takePendingURL(), std::nullopt);
}

// currentURL prefers the failing address, then the view's URL, then the address text if it parses
// as a URL.
TEST_F(TabModelTest, CurrentURLPrefersFailureThenViewThenText) {
  auto tab = makeTab();
  tab->addressText.set("https://typed.example/");
  EXPECT_EQ(tab->currentURL(), url("https://typed.example/"));
  tab->addressText.set("not an address");
  // Text that does not parse as an address yields no URL.
  EXPECT_EQ(tab->currentURL(), std::nullopt);
  view().currentURL = url("https://view.example/");
  EXPECT_EQ(tab->currentURL(), url("https://view.example/"));
  tab->presentFailure(failure("https://failed.example/"));
  EXPECT_EQ(tab->currentURL(), url("https://failed.example/"));
}

TEST_F(TabModelTest, DisplayTitleAndFaviconFollowTheErrorPage) {
  auto tab = makeTab();
  tab->title.set("Page");
  tab->favicon.set(std::make_shared<PngBytes>(PngBytes{1}));
  EXPECT_EQ(tab->displayTitle(), "Page");
  EXPECT_NE(tab->displayFavicon(), nullptr);
  tab->presentFailure(failure("https://failed.example/x"));
  // An error page titles the tab with the failing address's host and hides the favicon.
  EXPECT_EQ(tab->displayTitle(), "failed.example");
  EXPECT_EQ(tab->displayFavicon(), nullptr);
  // An about:blank failing address has no host to show, so the page's own title comes back.
  tab->presentFailure(failure("about:blank"));
  EXPECT_EQ(tab->displayTitle(), "Page");
}

TEST_F(TabModelTest, AShownTabLoadsWhatItStillOwesItsView) {
  struct Case {
    std::string name;
    std::string addressText;
    std::optional<std::string> viewURL;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a view that never showed a page", "https://a.example/", std::nullopt, "https://a.example/"},
      {"typed text is resolved", "  a.example ", std::nullopt, "https://a.example"},
      {"a view with a page, whatever the text", "https://a.example/", "https://b.example/", std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
      {"blank", "   ", std::nullopt, std::nullopt},
      {"a new line", "\n", std::nullopt, std::nullopt},
      {"about:blank", " about:blank ", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto tab = makeTab("about:blank");
    tab->addressText.set(c.addressText);
    view().currentURL = c.viewURL ? Url::parse(*c.viewURL) : std::nullopt;
    const auto owed = tab->takeLoadOnShow();
    EXPECT_EQ(owed ? std::optional(owed->absoluteString()) : std::nullopt, c.expected) << c.name;
  }

  // After a burn the pending address wins, once.
  auto tab = makeTab("https://a.example/");
  // The pending address from replaceWebView wins even though the new view already reports a URL,
  // and it wins only once.
  tab->replaceWebView(engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt), url("https://p.example/"),
                      std::nullopt);
  view().currentURL = url("https://other.example/");
  EXPECT_EQ(tab->takeLoadOnShow(), url("https://p.example/"));
  EXPECT_EQ(tab->takeLoadOnShow(), std::nullopt);
}

TEST_F(TabModelTest, ADeferredLoadRunsOnlyInTheViewItWasMeantFor) {
  auto tab = makeTab("about:blank");
  const auto firstView = tab->webViewID.get();
  // A deferred load tagged with the current view's id runs in that view.
  tab->runDeferredLoad(firstView, url("https://a.example/"));
  ASSERT_EQ(view().loads.size(), 1u);
  tab->replaceWebView(engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt), url("https://b.example/"),
                      std::nullopt);
  // After the replacement the old id names a view that is gone, so the new view gets no load.
  tab->runDeferredLoad(firstView, url("https://a.example/"));
  EXPECT_TRUE(view().loads.empty());
}

}  // namespace
}  // namespace tamberlyne::browser
