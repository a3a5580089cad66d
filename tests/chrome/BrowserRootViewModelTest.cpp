// What a browser window does with its chrome's reports, on a fake engine: toolbar actions with and without a
// selected tab, the "More" menu's pages and the capacity rule that decides between a new tab and the selected one.
#include <gtest/gtest.h>

#include "FakeWebEngine.h"
#include "TestSupport.h"
#include "chrome/BrowserRootViewModel.h"
#include "proxy/ListAuthProxyProvider.h"

namespace tamberlyne::chrome {
namespace {

using browser::Url;
using testing::FakeWebView;

// Builds a window state on a fake web engine with a BrowserRootViewModel over it, so tests can
// watch tabs, views and loads directly.
class BrowserRootViewModelTest : public testing::TelemetryFixture {
 protected:
  // Each call replaces state and model, so one test can open several windows in turn. With proxied
  // set, the pool gets four loopback proxies on ports 1000 to 1003 in linear rotation, so a burn
  // always has a different proxy to move to. The window starts on a blank page and allows at most
  // maxTabs tabs.
  browser::BrowserWindowState& open(bool proxied = false, std::int64_t maxTabs = 20) {
    proxy::ProxyPoolService pool;
    if (proxied) {
      std::vector<proxy::AuthProxy> proxies;
      for (int i = 0; i < 4; ++i) proxies.push_back({core::Uuid::random(), "127.0.0.1", static_cast<std::uint16_t>(1000 + i), "u", "p"});
      pool.setProvider(std::make_unique<proxy::ListAuthProxyProvider>(proxies, proxy::ProxyRotationType::linear));
    }
    state = browser::BrowserWindowState::create(
        engine, sessions, std::move(pool),
        {.proxyType = proxied ? proxy::ProxyType::proxy(proxy::ProxySource::custom()) : proxy::ProxyType::local(),
         .initialURL = *Url::parse("about:blank"),
         .maxBrowserTabs = maxTabs,
         .crashReporting = &crashManager,
         .analytics = &analytics});
    // The link lambdas read contactUs and endpoints when called, not when built, so a test can
    // change those members after open and the model sees the new values.
    model = std::make_unique<BrowserRootViewModel>(state, sessions, links());
    return *state;
  }
  BrowserRootViewModel::Links links() {
    return {[this] { return contactUs; }, [this] { return endpoints; }};
  }
  // dynamic_cast to a reference throws if a tab's view is not the fake one, which fails the test.
  FakeWebView& viewOf(browser::TabModel& tab) { return dynamic_cast<FakeWebView&>(tab.webView()); }

  testing::FakeWebEngine engine;
  // The session slot pool of 20. In the "20 sessions in use" case the test holds 18 slots and the
  // window's two tabs take the last 2.
  browser::SessionManager sessions{20};
  std::shared_ptr<browser::BrowserWindowState> state;
  std::unique_ptr<BrowserRootViewModel> model;
  std::optional<std::string> contactUs = "https://tamberlyne.org/contact";
  core::EndpointsConfig endpoints;
};

// Proxies are set up, so the lack of a tab is the only reason every action, newTab included,
// leaves no tabs and creates no views.
TEST_F(BrowserRootViewModelTest, EveryToolbarActionIsIgnoredWithoutASelectedTab) {
  auto& window = open(true);
  for (auto action : {BrowserToolbarAction::back, BrowserToolbarAction::forward, BrowserToolbarAction::reload,
                      BrowserToolbarAction::stop, BrowserToolbarAction::newTab,
                      BrowserToolbarAction::burnProxyAndReload, BrowserToolbarAction::duplicateToTabsMenu,
                      BrowserToolbarAction::refreshAllTabs, BrowserToolbarAction::screenshot}) {
    SCOPED_TRACE(std::string(toString(action)));
    model->handleToolbarAction(action);
    EXPECT_TRUE(window.tabs.get().empty());
    EXPECT_TRUE(engine.views.empty());
  }
  // Runs any queued work before checking that no non-fatal error was reported.
  loop.runUntilIdle();
  EXPECT_TRUE(crashReporter.nonFatals.empty());
}

TEST_F(BrowserRootViewModelTest, ToolbarActionsReachTheSelectedTabOrTheWindow) {
  auto& window = open(true);
  window.addTab(Url::parse("https://a.example/"));
  browser::TabModel* tab = window.addTab(Url::parse("https://b.example/"));
  FakeWebView* view = &viewOf(*tab);

  // b was added last, so it is selected and its view receives back, forward and stop.
  model->handleToolbarAction(BrowserToolbarAction::back);
  model->handleToolbarAction(BrowserToolbarAction::forward);
  model->handleToolbarAction(BrowserToolbarAction::stop);
  EXPECT_EQ(view->backCount, 1);
  EXPECT_EQ(view->forwardCount, 1);
  EXPECT_EQ(view->stopCount, 1);

  // The toolbar runs its own popover for this one; the window does nothing.
  model->handleToolbarAction(BrowserToolbarAction::duplicateToTabsMenu);
  EXPECT_EQ(window.tabs.get().size(), 2u);

  // newTab appends a tab and selects it, so b must be selected again before the burn below.
  model->handleToolbarAction(BrowserToolbarAction::newTab);
  ASSERT_EQ(window.tabs.get().size(), 3u);
  EXPECT_EQ(window.selectedTab(), window.tabs.get().back().get());

  window.selectedTabID.set(tab->id());
  const auto before = tab->webViewID.get();
  const auto proxyBefore = tab->authProxy.get();
  model->handleToolbarAction(BrowserToolbarAction::burnProxyAndReload);
  // A burn gives the tab both a new web view and a different proxy from the linear rotation.
  EXPECT_NE(tab->webViewID.get(), before) << "a burn makes a new web view";
  EXPECT_NE(tab->authProxy.get(), proxyBefore);

  // Duplicating twice adds two tabs: 3 becomes 5.
  model->duplicateTabs(2);
  EXPECT_EQ(window.tabs.get().size(), 5u);
}

// "room": 2 of 20 slots in use, so the contact page opens as a third, selected tab. "20 sessions
// in use": 18 held plus 2 tabs fill every slot. "window full": a cap of 2 is reached. In both full
// cases the page loads in the selected tab instead.
TEST_F(BrowserRootViewModelTest, MoreMenuPagesOpenAsTabsWhileThereIsRoomElseInPlace) {
  struct Case {
    std::string name;
    std::int64_t takenElsewhere;
    std::int64_t maxTabs;
    bool expectNewTab;
  };
  for (const auto& c : {Case{"room", 0, 20, true}, Case{"20 sessions in use", 18, 20, false},
                        Case{"window full", 0, 2, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> taken;
    for (std::int64_t i = 0; i < c.takenElsewhere; ++i) taken.push_back(*sessions.acquireSessionSlot());
    auto& window = open(false, c.maxTabs);
    window.addTab(Url::parse("https://a.example/"));
    browser::TabModel* selected = window.addTab(Url::parse("https://b.example/"));
    ASSERT_NE(selected, nullptr);
    const auto loadsBefore = viewOf(*selected).loads.size();

    model->handleMoreMenuItem(BrowserMoreMenuItem::contactUs);
    if (c.expectNewTab) {
      ASSERT_EQ(window.tabs.get().size(), 3u);
      EXPECT_EQ(window.selectedTab()->addressText.get(), "https://tamberlyne.org/contact");
    } else {
      EXPECT_EQ(window.tabs.get().size(), 2u);
      ASSERT_EQ(viewOf(*selected).loads.size(), loadsBefore + 1);
      EXPECT_EQ(viewOf(*selected).loads.back().absoluteString(), "https://tamberlyne.org/contact");
    }
    // Drops the window and returns the held slots, so the next case starts with all 20 free.
    model.reset();
    state.reset();
    for (auto slot : taken) sessions.releaseSessionSlot(slot);
  }
}

// Empty, blank, ftp and unparsable links all fall back to core::kBuiltInSocialProfileURL; a valid
// https link opens as given.
TEST_F(BrowserRootViewModelTest, SocialProfileFallsBackToTheBuiltInAddress) {
  for (const std::string link : {"", "   ", "ftp://files.example/x", "not an address"}) {
    SCOPED_TRACE(link);
    auto& window = open();
    // Set after open; the link lambda reads it when the item is handled.
    endpoints.externalLinks.twitter = link;
    model->handleMoreMenuItem(BrowserMoreMenuItem::twitter);
    ASSERT_EQ(window.tabs.get().size(), 1u);
    EXPECT_EQ(window.selectedTab()->addressText.get(), core::kBuiltInSocialProfileURL);
  }
  auto& window = open();
  endpoints.externalLinks.twitter = "https://social.example/tamberlyne";
  model->handleMoreMenuItem(BrowserMoreMenuItem::twitter);
  EXPECT_EQ(window.selectedTab()->addressText.get(), "https://social.example/tamberlyne");
}

// Without a contact address nothing opens at all: no tab and no web view.
TEST_F(BrowserRootViewModelTest, MissingContactAddressLogsAndOpensNothing) {
  auto& window = open();
  contactUs = std::nullopt;
  model->handleMoreMenuItem(BrowserMoreMenuItem::contactUs);
  EXPECT_TRUE(window.tabs.get().empty());
  EXPECT_TRUE(engine.views.empty());
}

// A page's request for a new window becomes a tab while a slot is free. Once every remaining slot
// is taken, the request is dropped rather than loaded into an existing tab.
TEST_F(BrowserRootViewModelTest, PageWindowsBecomeTabsAndAreDroppedWithoutASlot) {
  auto& window = open();
  model->openInNewTab(*Url::parse("https://popup.example/"));
  ASSERT_EQ(window.tabs.get().size(), 1u);
  std::vector<std::int64_t> taken;
  while (auto slot = sessions.acquireSessionSlot()) taken.push_back(*slot);
  model->openInNewTab(*Url::parse("https://second.example/"));
  EXPECT_EQ(window.tabs.get().size(), 1u);
  for (auto slot : taken) sessions.releaseSessionSlot(slot);
}

}  // namespace
}  // namespace tamberlyne::chrome
