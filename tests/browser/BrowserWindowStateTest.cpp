/*
 * Drives BrowserWindowState through a fake web engine and a SessionManager of 20 slots. The tests
 * open, close, reopen, duplicate and burn tabs, and change the selection and take screenshots.
 * They check the crash-report values, non-fatals, analytics events and refusal words that each
 * action leaves. makeWindow builds either a local window or a proxied one whose provider gives
 * proxy n to the nth request, and tests read those proxies back through tab stores and the pool's
 * assigned list. All windows in a test share the same SessionManager, so slots one window takes
 * are missing for another, and several tests rely on that. The last test runs thousands of random
 * actions and checks that slots equal open tabs and held proxies equal tabs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "BrowserTestSupport.h"
#include "TestSupport.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "browser/BrowserWindowState.h"
#include "core/ApplicationTermination.h"

namespace tamberlyne::browser {
namespace {

using testing::url;
using browser::SessionIsolationMode;

// Through the inherited members, the tests read the recording crash reporter and analytics client,
// the captured logs and the event loop.
class BrowserWindowStateTest : public testing::TelemetryFixture {
 protected:
  // Each window gets a fresh pool that is moved into it, so its proxy numbering starts at proxy0.
  // proxies caps how many the provider ever gives, and a local window gets no provider at all. The
  // options route telemetry to the fixture's recorders, which is where the tests read it.
  std::shared_ptr<BrowserWindowState> makeWindow(bool proxied, int proxies = 100,
                                                 SessionIsolationMode mode = SessionIsolationMode::perTab) {
    proxy::ProxyPoolService pool;
    if (proxied) pool.setProvider(std::make_unique<testing::CountingProxyProvider>(proxies));
    BrowserWindowState::Options options;
    options.proxyType = proxied ? testing::proxiedType() : proxy::ProxyType::local();
    options.isolationMode = mode;
    options.initialURL = url("https://start.example/");
    options.userAgent = "Agent/1";
    options.crashReporting = &crashManager;
    options.analytics = &analytics;
    return BrowserWindowState::create(engine, sessions, std::move(pool), options);
  }
  // Address text in tab order, so a whole tab list can be compared at once.
  std::vector<std::string> tabAddresses(const BrowserWindowState& window) {
    std::vector<std::string> result;
    for (const auto& tab : window.tabs.get()) result.push_back(tab->addressText.get());
    return result;
  }

  testing::FakeWebEngine engine;
  // The only slot manager of the test, shared by every window it builds. Its 20 slots are what the
  // slot-exhaustion and duplicate cases count against.
  SessionManager sessions{20};
};

// A window built with its own reporter and analytics sends all its reports there and none to the
// fixture's services. Leaving either pointer null makes create throw invalid_argument.
TEST_F(BrowserWindowStateTest, ReportsToTheServicesItIsGiven) {
  testing::RecordingCrashReporter ownReporter;
  core::CrashReportingManager ownCrashManager{ownReporter};
  testing::RecordingAnalyticsClient ownAnalytics;
  BrowserWindowState::Options options;
  options.initialURL = url("https://start.example/");
  options.crashReporting = &ownCrashManager;
  options.analytics = &ownAnalytics;
  auto window = BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService{}, options);
  ASSERT_NE(window->addTab(), nullptr);
  // An id that no tab has, which produces the one non-fatal.
  window->closeTab(core::Uuid::random());

  EXPECT_EQ(ownReporter.customValue("open_tab_count"), 1);
  EXPECT_TRUE(ownReporter.customValue("active_tab_url").has_value());
  EXPECT_EQ(ownReporter.nonFatals.size(), 1u);
  EXPECT_EQ(ownAnalytics.names(), (std::vector<std::string>{"tab_opened"}));
  // Nothing reached the process's services.
  EXPECT_TRUE(crashReporter.customValues.empty());
  EXPECT_TRUE(crashReporter.nonFatals.empty());
  EXPECT_TRUE(analytics.events.empty());

  options.analytics = nullptr;
  EXPECT_THROW(BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService{}, options), std::invalid_argument);
  options.analytics = &ownAnalytics;
  options.crashReporting = nullptr;
  EXPECT_THROW(BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService{}, options), std::invalid_argument);
}

// Under per-tab isolation each tab draws the next proxy: a gets proxy0 at 3128, and b gets proxy1
// at 3129, slot 1 and the selection. A local window's tab has no proxy, either on its store or on
// the tab.
TEST_F(BrowserWindowStateTest, PerTabTabsGetTheirOwnStoreAndSlotProxy) {
  auto window = makeWindow(true);
  auto* a = window->addTab();
  auto* b = window->addTab(url("https://b.example/"));
  ASSERT_TRUE(a && b);
  // addTab without a URL shows about:blank.
  EXPECT_EQ(a->addressText.get(), "about:blank");
  EXPECT_NE(a->dataStore(), b->dataStore());
  EXPECT_EQ(a->dataStore()->proxy(), (ProxyEndpoint{"proxy0.example", 3128}));
  EXPECT_EQ(b->dataStore()->proxy(), (ProxyEndpoint{"proxy1.example", 3129}));
  EXPECT_EQ(a->authProxy.get()->username, "user0");
  EXPECT_EQ(b->sessionSlot(), 1);
  EXPECT_EQ(window->selectedTabID.get(), b->id());
  EXPECT_EQ(analytics.names(), (std::vector<std::string>{"tab_opened", "tab_opened"}));
  EXPECT_EQ(crashReporter.customValue("open_tab_count"), 2);

  auto local = makeWindow(false);
  auto* c = local->addTab();
  EXPECT_EQ(c->dataStore()->proxy(), std::nullopt);
  EXPECT_EQ(c->authProxy.get(), std::nullopt);
}

// Per-window isolation asks the engine for one store that all tabs share, so the second tab also
// gets proxy0, but each tab still takes its own slot. A burn is refused here, so the proxy and the
// store count stay the same.
TEST_F(BrowserWindowStateTest, PerWindowTabsShareOneStoreAndSlotZerosProxy) {
  auto window = makeWindow(true, 100, SessionIsolationMode::perWindow);
  auto* a = window->addTab();
  auto* b = window->addTab();
  EXPECT_EQ(a->dataStore(), b->dataStore());
  EXPECT_EQ(engine.storeRequests.size(), 1u);
  EXPECT_EQ(b->authProxy.get()->host, "proxy0.example");
  EXPECT_NE(a->sessionSlot(), b->sessionSlot());
  window->burnProxyAndReload(b->id());  // refused under per-window isolation
  EXPECT_EQ(b->authProxy.get()->host, "proxy0.example");
  EXPECT_EQ(engine.storeRequests.size(), 1u);
}

// With a pool of one proxy, the second addTab finds no proxy. It gives back the slot it took,
// keeps one tab, shows a reason and logs a non-fatal, and never asks the engine for a store.
TEST_F(BrowserWindowStateTest, AProxiedWindowWithoutAProxyOpensNoTab) {
  auto window = makeWindow(true, 1);
  ASSERT_TRUE(window->addTab());
  EXPECT_EQ(window->addTab(), nullptr);
  EXPECT_EQ(window->tabs.get().size(), 1u);
  EXPECT_EQ(sessions.activeSessions.get(), 1);  // the slot went back
  EXPECT_TRUE(window->tabRefusalReason.get().has_value());
  ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_TRUE(logs.contains("Non-fatal recorded: addTab: pool returned no proxy"));
  EXPECT_EQ(engine.storeRequests.size(), 1u);  // no store without a proxy was ever made
}

// Each closed tab's URL goes onto closedTabsStack, oldest first. After a close, the last tab in
// the list is selected: closing the selected b selects c. Closing the only tab opens a start tab
// at the options' initialURL, which takes slot 0, left free when a closed.
TEST_F(BrowserWindowStateTest, ClosingSelectsTheLastTabAndKeepsTheAddress) {
  auto window = makeWindow(false);
  auto* a = window->addTab(url("https://a.example/"));
  auto* b = window->addTab(url("https://b.example/"));
  window->addTab(url("https://c.example/"));
  const auto aID = a->id();
  window->selectTab(1);
  window->closeTab(b->id());
  EXPECT_EQ(tabAddresses(*window), (std::vector<std::string>{"https://a.example/", "https://c.example/"}));
  EXPECT_EQ(window->selectedTab()->addressText.get(), "https://c.example/");
  window->selectTab(1);
  window->closeTab(aID);
  EXPECT_EQ(window->selectedTab()->addressText.get(), "https://c.example/");
  EXPECT_EQ(window->closedTabsStack.get(), (std::vector<Url>{url("https://b.example/"), url("https://a.example/")}));
  EXPECT_EQ(sessions.activeSessions.get(), 1);

  analytics.events.clear();
  window->closeTab(window->selectedTab()->id());  // the only tab: a start tab replaces it
  EXPECT_EQ(analytics.names(), (std::vector<std::string>{"tab_closed", "tab_opened"}));
  EXPECT_EQ(tabAddresses(*window), std::vector<std::string>{"https://start.example/"});
  EXPECT_EQ(window->selectedTab()->sessionSlot(), 0);

  // An unknown id changes no tab and records one non-fatal that names the id.
  crashReporter.nonFatals.clear();
  const auto stranger = core::Uuid::random();
  window->closeTab(stranger);
  ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
            "closeTab: no tab found for id " + stranger.toString() + " - tab list out of sync with UI.");
}

// With one proxy, closing the only tab tries to open a start tab, and that tab finds no proxy. The
// window is left with no tabs, no selection, no active_tab_url and no taken slot, and it shows the
// no-proxy words.
TEST_F(BrowserWindowStateTest, ARefusedReplacementOfTheLastTabLeavesNoTraceOfIt) {
  auto window = makeWindow(true, 1);
  auto* only = window->addTab(url("https://a.example/"));
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), "https://a.example/");
  window->closeTab(only->id());
  EXPECT_TRUE(window->tabs.get().empty());
  EXPECT_EQ(window->selectedTabID.get(), std::nullopt);
  EXPECT_EQ(window->selectedTab(), nullptr);
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), nullptr);
  EXPECT_EQ(window->tabRefusalReason.get(), "No proxy is available for a new tab, so it was not opened.");
  EXPECT_EQ(sessions.activeSessions.get(), 0);
}

// A proxied tab whose path through its proxy cannot be opened is refused like one with no proxy left, and so is a
// burn onto such a path: it says so, and the tab and its slot in the pool keep their proxy.
TEST_F(BrowserWindowStateTest, ATabWhoseProxyPathCannotOpenIsRefusedAndABurnOntoOneKeepsTheTab) {
  auto window = makeWindow(true, 4);
  auto* tab = window->addTab(url("https://a.example/"));
  ASSERT_NE(tab, nullptr);
  const auto proxyBefore = tab->authProxy.get();
  const auto storeBefore = tab->dataStore();
  const auto viewBefore = tab->webViewID.get();
  // Makes the fake engine fail to open proxied paths. The refused tab gives its slot back, so only
  // the first tab's session stays taken.
  engine.proxyPathsFail = true;
  EXPECT_EQ(window->addTab(url("https://b.example/")), nullptr);
  EXPECT_EQ(window->tabs.get().size(), 1u);
  EXPECT_EQ(window->tabRefusalReason.get(), "No proxy is available for a new tab, so it was not opened.");
  EXPECT_EQ(sessions.activeSessions.get(), 1);

  crashReporter.nonFatals.clear();
  analytics.events.clear();
  window->burnProxyAndReload(tab->id());
  EXPECT_EQ(window->tabRefusalReason.get(), "Burn failed: no proxies available");
  EXPECT_EQ(tab->authProxy.get(), proxyBefore);
  EXPECT_EQ(tab->dataStore(), storeBefore);
  EXPECT_EQ(tab->webViewID.get(), viewBefore);
  // The pool's assigned list is indexed by session slot, and the refused burn leaves the tab's old
  // proxy in its entry.
  ASSERT_GT(window->proxyPool().assigned().size(), static_cast<std::size_t>(tab->sessionSlot()));
  EXPECT_EQ(window->proxyPool().assigned()[static_cast<std::size_t>(tab->sessionSlot())], proxyBefore);
  ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
            "burnProxyAndReload: pool returned no replacement for a non-local, per-tab session.");
  // A refused burn sends no proxy_burned event.
  EXPECT_TRUE(analytics.events.empty());
  EXPECT_EQ(window->tabs.get().size(), 1u);

  // Once paths open again, the next burn moves tab and slot together to the pool's next proxy.
  engine.proxyPathsFail = false;
  // The pool moves past the proxy the refused burn drew, so this burn gets a later one and records
  // it in the tab's slot.
  window->burnProxyAndReload(tab->id());
  EXPECT_EQ(window->tabRefusalReason.get(), std::nullopt);
  ASSERT_TRUE(tab->authProxy.get().has_value());
  EXPECT_NE(tab->authProxy.get(), proxyBefore);
  EXPECT_EQ(window->proxyPool().assigned()[static_cast<std::size_t>(tab->sessionSlot())], tab->authProxy.get());
}

// requestCloseTab on the only tab calls the termination handler and keeps the tab. With two tabs,
// it closes the selected one and does not ask to quit. The handler is cleared at the end because
// it holds a reference to a local variable.
TEST_F(BrowserWindowStateTest, RequestCloseOfTheLastTabAsksToQuit) {
  int quitRequests = 0;
  core::setApplicationTerminationHandler([&] { ++quitRequests; });
  auto window = makeWindow(false);
  window->addTab();
  window->requestCloseTab(window->selectedTab()->id());
  EXPECT_EQ(quitRequests, 1);
  EXPECT_EQ(window->tabs.get().size(), 1u);
  window->addTab();
  window->requestCloseTab(window->selectedTab()->id());
  EXPECT_EQ(quitRequests, 1);
  EXPECT_EQ(window->tabs.get().size(), 1u);
  core::setApplicationTerminationHandler(nullptr);
}

// Twelve tabs and eleven closes from the front push t0 to t10. The stack holds ten, so t0 is
// dropped and t1 is the oldest. A reopen takes the newest, t10, and reports tab_opened and then
// tab_reopened.
TEST_F(BrowserWindowStateTest, ClosedTabsStackKeepsTheTenNewest) {
  auto window = makeWindow(false);
  for (int i = 0; i < 12; ++i) window->addTab(url("https://t" + std::to_string(i) + ".example/"));
  for (int i = 0; i < 11; ++i) window->closeTab(window->tabs.get().front()->id());
  ASSERT_EQ(window->closedTabsStack.get().size(), 10u);
  EXPECT_EQ(window->closedTabsStack.get().front(), url("https://t1.example/"));
  analytics.events.clear();
  window->reopenLastClosedTab();
  EXPECT_EQ(window->selectedTab()->addressText.get(), "https://t10.example/");
  EXPECT_EQ(analytics.names(), (std::vector<std::string>{"tab_opened", "tab_reopened"}));

  // With every slot taken the address stays for later and nothing is reported.
  std::vector<std::int64_t> taken;
  while (auto slot = sessions.acquireSessionSlot()) taken.push_back(*slot);
  analytics.events.clear();
  // With no slot, the stack stays at nine and no event is sent, even though the reopen took t10
  // off before.
  window->reopenLastClosedTab();
  EXPECT_EQ(window->closedTabsStack.get().size(), 9u);
  EXPECT_TRUE(analytics.events.empty());
  // Returns the slots so the manager is whole again for the rest of the test.
  for (auto slot : taken) sessions.releaseSessionSlot(slot);

  // With an empty stack, a reopen does nothing and reports nothing.
  window->closedTabsStack.set({});
  window->reopenLastClosedTab();
  EXPECT_TRUE(analytics.events.empty());
}

// duplicateActiveTab returns how many copies it opened. With 18 tabs and a window limit of 20,
// asking for three opens two. A count of zero or below opens nothing and sends no event.
TEST_F(BrowserWindowStateTest, DuplicateOpensWhatFits) {
  auto window = makeWindow(false);
  EXPECT_EQ(window->duplicateActiveTab(3), 0);  // no selection
  for (int i = 0; i < 18; ++i) window->addTab(url("https://dup.example/"));
  analytics.events.clear();
  EXPECT_EQ(window->duplicateActiveTab(3), 2);
  EXPECT_EQ(window->tabs.get().size(), 20u);
  EXPECT_EQ(analytics.events.back().name, "tab_duplicated");
  EXPECT_EQ(analytics.events.back().parameters->at("count"), 2);
  EXPECT_EQ(window->duplicateActiveTab(0), 0);
  window->closeTab(window->tabs.get().front()->id());
  analytics.events.clear();
  EXPECT_EQ(window->duplicateActiveTab(-1), 0);
  EXPECT_TRUE(analytics.events.empty());

  // The 19 tabs of window and the one of blank fill all 20 shared slots, so a copy fails until
  // window closes a tab. After that the copy opens, and because the text does not parse as an
  // address, the selected tab shows about:blank.
  auto blank = makeWindow(false);
  blank->addTab();
  EXPECT_EQ(blank->duplicateActiveTab(1), 0);  // the application is out of slots
  window->closeTab(window->tabs.get().front()->id());
  blank->selectedTab()->addressText.set("not an address");
  EXPECT_EQ(blank->duplicateActiveTab(1), 1);
  EXPECT_EQ(blank->selectedTab()->addressText.get(), "about:blank");
}

// Each case opens openFirst tabs, runs one action and expects the words it leaves, or none. With
// two proxies and two tabs the pool is empty, so addTab, burn and reopen all find no proxy. With
// three proxies only one copy fits. A local window with 18 tabs fits two copies under its limit of
// 20. A partial duplicate puts the count before the reason.
TEST_F(BrowserWindowStateTest, EveryRefusalIsShownInWordsUntilTheNextAction) {
  using Step = std::function<void(BrowserWindowState&)>;
  struct Case {
    const char* name;
    int proxies;      // the pool of a proxied window; 0 for a local window
    int openFirst;    // tabs opened before the action
    Step action;
    std::optional<std::string> reason;
  };
  const std::vector<Case> cases{
      {"a tab without a proxy", 2, 2, [](auto& w) { w.addTab(); }, BrowserWindowState::kNoProxyForTab},
      {"a burn without a new proxy", 2, 2, [](auto& w) { w.burnProxyAndReload(*w.selectedTabID.get()); },
       std::string(BrowserWindowState::kNoProxyForBurn)},
      {"a duplicate that runs out of proxies", 3, 2, [](auto& w) { w.duplicateActiveTab(3); },
       "Only 1 of 3 copies opened. No proxy is available for a new tab, so it was not opened."},
      {"a duplicate past the tab limit", 0, 18, [](auto& w) { w.duplicateActiveTab(3); },
       "Only 2 of 3 copies opened. A window holds at most 20 tabs."},
      {"a reopen without a proxy", 2, 2,
       [](auto& w) {
         w.closeTab(w.tabs.get().front()->id());  // the pool hands out each proxy once: none comes back
         w.reopenLastClosedTab();
       },
       BrowserWindowState::kNoProxyForTab},
      {"a duplicate that opens all it was asked for", 0, 1, [](auto& w) { w.duplicateActiveTab(2); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A proxies value of 0 builds a local window. makeWindow still receives that 0, but a local
    // window has no provider to use it.
    auto window = makeWindow(c.proxies > 0, c.proxies);
    for (int i = 0; i < c.openFirst; ++i) ASSERT_NE(window->addTab(url("https://site.example/")), nullptr);
    c.action(*window);
    EXPECT_EQ(window->tabRefusalReason.get(), c.reason);
    // The next action in the window, whatever it is, takes the words away.
    window->selectTab(0);
    EXPECT_EQ(window->tabRefusalReason.get(), std::nullopt);
  }
}

// With every slot of the manager taken, addTab refuses with kNoSessionForTab. dismissTabRefusal
// clears the words, and the slots are then given back.
TEST_F(BrowserWindowStateTest, ATabWithoutAFreeSessionSaysSoAndACommandOnATabDismissesIt) {
  auto window = makeWindow(false);
  ASSERT_NE(window->addTab(), nullptr);
  std::vector<std::int64_t> taken;
  while (auto slot = sessions.acquireSessionSlot()) taken.push_back(*slot);
  EXPECT_EQ(window->addTab(), nullptr);
  EXPECT_EQ(window->tabRefusalReason.get(), BrowserWindowState::kNoSessionForTab);
  window->dismissTabRefusal();
  EXPECT_EQ(window->tabRefusalReason.get(), std::nullopt);
  for (auto slot : taken) sessions.releaseSessionSlot(slot);
}

// With a pool of three, tab gets proxy0 and the second tab gets proxy1, so the burn moves tab to
// proxy2 at 3130 in a new store. Its id and slot 0 stay the same.
TEST_F(BrowserWindowStateTest, BurnGivesTheTabANewProxyStoreAndView) {
  auto window = makeWindow(true, 3);
  auto* tab = window->addTab(url("https://site.example/"));
  window->addTab();
  const auto id = tab->id();
  const auto oldStore = tab->dataStore();
  // Changes what the first tab's view shows, so the test can confirm that the burn reloads the
  // view's current URL and not the address the tab opened with.
  engine.views.front()->currentURL = url("https://site.example/now");
  window->burnProxyAndReload(id);
  EXPECT_EQ(tab->id(), id);
  EXPECT_EQ(tab->sessionSlot(), 0);
  EXPECT_EQ(tab->authProxy.get()->host, "proxy2.example");
  EXPECT_NE(tab->dataStore(), oldStore);
  EXPECT_EQ(tab->dataStore()->proxy(), (ProxyEndpoint{"proxy2.example", 3130}));
  EXPECT_EQ(tab->pendingURL(), url("https://site.example/now"));
  EXPECT_EQ(analytics.events.back().name, "proxy_burned");

  crashReporter.nonFatals.clear();
  window->burnProxyAndReload(id);  // the pool is exhausted: the tab stays as it is
  EXPECT_EQ(tab->authProxy.get()->host, "proxy2.example");
  ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
            "burnProxyAndReload: pool returned no replacement for a non-local, per-tab session.");
  // An unknown id adds one more non-fatal.
  window->burnProxyAndReload(core::Uuid::random());
  EXPECT_EQ(crashReporter.nonFatals.size(), 2u);

  // Burning a local tab asks the engine for no new store.
  auto local = makeWindow(false);
  auto* localTab = local->addTab();
  const auto stores = engine.storeRequests.size();
  local->burnProxyAndReload(localTab->id());
  EXPECT_EQ(engine.storeRequests.size(), stores);
}

// Next and previous wrap at the ends, and with one tab next reselects it. selectTab ignores -1 and
// any index past the end. With no tabs, selectNextTab does nothing.
TEST_F(BrowserWindowStateTest, SelectionMovesWrapAndIgnoreBadIndexes) {
  auto window = makeWindow(false);
  window->selectNextTab();
  auto* a = window->addTab();
  window->selectNextTab();
  EXPECT_EQ(window->selectedTab(), a);
  auto* b = window->addTab();
  auto* c = window->addTab();
  window->selectNextTab();
  EXPECT_EQ(window->selectedTab(), a);
  window->selectPreviousTab();
  EXPECT_EQ(window->selectedTab(), c);
  window->selectTab(-1);
  window->selectTab(3);
  EXPECT_EQ(window->selectedTab(), c);
  window->selectTab(1);
  EXPECT_EQ(window->selectedTab(), b);
  window->selectLastTab();
  EXPECT_EQ(window->selectedTab(), c);
}

// active_tab_url follows the selected tab's address text, edits included. Selecting an id that no
// tab has clears the value, and later edits to the tab that is no longer selected leave it
// cleared.
TEST_F(BrowserWindowStateTest, ActiveTabURLFollowsSelectionAndEdits) {
  auto window = makeWindow(false);
  auto* a = window->addTab(url("https://a.example/"));
  window->addTab(url("https://b.example/"));
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), "https://b.example/");
  window->selectTab(0);
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), "https://a.example/");
  a->addressText.set("https://edited.example/");
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), "https://edited.example/");
  window->selectedTabID.set(core::Uuid::random());
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), nullptr);
  a->addressText.set("https://later.example/");
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), nullptr);
}

// A tab that shows a failure is retried by loading the failed URL, which also replaces the text
// typed since then. Other tabs get a plain reload. views[0] belongs to the first tab opened.
TEST_F(BrowserWindowStateTest, ReloadAllReloadsOrRetriesTheFailedAddress) {
  auto window = makeWindow(false);
  auto* failed = window->addTab(url("https://a.example/"));
  window->addTab(url("https://b.example/"));
  failed->presentFailure({TabNavigationFailure::Kind::timedOut, url("https://u.example/"), "x", 1});
  failed->addressText.set("typed");
  window->reloadAllTabs();
  EXPECT_EQ(failed->addressText.get(), "https://u.example/");
  EXPECT_EQ(engine.views[0]->loads.back(), url("https://u.example/"));
  EXPECT_EQ(engine.views[0]->reloadCount, 0);
  EXPECT_EQ(engine.views[1]->reloadCount, 1);
}

// A page's request for a new window becomes a tab at the end of the same window once the loop has
// run.
TEST_F(BrowserWindowStateTest, PageOpenedWindowsBecomeTabsOfTheirWindow) {
  auto window = makeWindow(false);
  window->addTab();
  engine.lastView()->callbacks().onCreateWebViewRequest({url("https://popup.example/"), false, true});
  loop.runUntilIdle();
  EXPECT_EQ(tabAddresses(*window), (std::vector<std::string>{"about:blank", "https://popup.example/"}));
}

// A failed snapshot logs its reason. A good one reaches the saver only when the loop runs, not
// inside the completion. A completion that arrives after the window is gone saves nothing.
TEST_F(BrowserWindowStateTest, ScreenshotGoesToTheSaverOnALaterTurn) {
  auto window = makeWindow(false);
  std::vector<PngBytes> saved;
  window->setScreenshotSaver([&](BrowserWindowState&, const PngBytes& png) { saved.push_back(png); });
  window->takeScreenshot();  // no tab: nothing
  window->addTab();
  struct Case {
    SnapshotResult result;
    const char* line;
  };
  const Case failures[] = {
      {{SnapshotResult::Status::failed, {}, "boom"}, "Screenshot failed: boom"},
      {{SnapshotResult::Status::noImage, {}, {}}, "Screenshot failed: no image"},
      {{SnapshotResult::Status::encodingFailed, {}, {}}, "Screenshot failed: could not encode PNG"},
  };
  for (const auto& c : failures) {
    window->takeScreenshot();
    // snapshotCompletions holds the callback for each snapshot requested. Calling the newest one
    // finishes the snapshot the loop just asked for.
    engine.lastView()->snapshotCompletions.back()(c.result);
    loop.runUntilIdle();
    EXPECT_TRUE(logs.contains(c.line)) << c.line;
  }
  window->takeScreenshot();
  engine.lastView()->snapshotCompletions.back()({SnapshotResult::Status::ok, {1, 2, 3}, {}});
  EXPECT_TRUE(saved.empty());
  loop.runUntilIdle();
  EXPECT_EQ(saved, std::vector<PngBytes>{PngBytes({1, 2, 3})});

  window->takeScreenshot();
  auto completion = engine.lastView()->snapshotCompletions.back();
  window.reset();  // the window closes before the save
  completion({SnapshotResult::Status::ok, {4}, {}});
  loop.runUntilIdle();
  EXPECT_EQ(saved.size(), 1u);
  // The name uses whole seconds: 1,700,000,000,999 ms becomes 1700000000, and the 999 ms are
  // dropped.
  EXPECT_EQ(screenshotFileName(std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'999))),
            "Tamberlyne-1700000000.png");
}

// Only a final .png extension, in any letter case, is kept. Any other extension, a trailing dot or
// a file named png gets .png appended. Directory names are never touched.
TEST(ScreenshotFileTest, ANameTheUserTypesIsSavedAsAPng) {
  const struct {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"/home/u/shot", "/home/u/shot.png"},
      {"/home/u/shot.png", "/home/u/shot.png"},
      {"/home/u/shot.PNG", "/home/u/shot.PNG"},
      {"/home/u/shot.jpg", "/home/u/shot.jpg.png"},
      {"/home/u/shot.png.txt", "/home/u/shot.png.txt.png"},
      {"/home/u/archive.tar.gz", "/home/u/archive.tar.gz.png"},
      {"/home/u/shot.", "/home/u/shot..png"},
      {"/home/u/png", "/home/u/png.png"},
      {"/home/u/my.png.d/shot", "/home/u/my.png.d/shot.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(withPngExtension(c.typed), std::filesystem::path(c.saved)) << c.typed;
}

// The shared provider's current window is the one registered last that is still registered.
// Unregistering an older one leaves it unchanged, and unregistering the last one leaves null. b is
// unregistered at the end because the provider is shared beyond this test.
TEST_F(BrowserWindowStateTest, ActiveStateProviderKeepsTheWindowShownLast) {
  auto& provider = ActiveBrowserStateProvider::shared();
  EXPECT_EQ(provider.current.get(), nullptr);
  auto a = makeWindow(false);
  auto b = makeWindow(false);
  provider.registerState(a);
  provider.registerState(b);
  provider.unregisterState(a.get());
  EXPECT_EQ(provider.current.get(), b);
  provider.unregisterState(b.get());
  EXPECT_EQ(provider.current.get(), nullptr);
  provider.registerState(b);
  EXPECT_EQ(provider.current.get(), b);
  provider.unregisterState(b.get());
}

// Whatever happens, the application's taken slots are exactly its open tabs, and no proxy is held for a slot
// without a tab.
TEST_F(BrowserWindowStateTest, SlotsAndProxiesAreNeverLeaked) {
  // A fixed seed repeats the same 3000 steps every run, so the step number in a failure can be
  // replayed.
  std::mt19937 random(11);
  std::vector<std::shared_ptr<BrowserWindowState>> windows{makeWindow(true, 40), makeWindow(false),
                                                           makeWindow(true, 60)};
  // Windows that were reset count as zero tabs.
  auto openTabs = [&] {
    std::size_t count = 0;
    for (const auto& w : windows) count += w ? w->tabs.get().size() : 0;
    return static_cast<std::int64_t>(count);
  };
  for (int step = 0; step < 3000; ++step) {
    // A reset window is rebuilt, local or proxied by a coin toss with 30 proxies, the next time it
    // is picked.
    auto& window = windows[random() % windows.size()];
    if (!window) {
      window = makeWindow(random() % 2 == 0, 30);
      continue;
    }
    const auto& tabs = window->tabs.get();
    // With no tabs, close and burn get a random id that no tab has.
    auto anyTab = [&]() { return tabs.empty() ? core::Uuid::random() : tabs[random() % tabs.size()]->id(); };
    // Nine outcomes: adding is twice as likely as each other action, and a window is dropped on
    // one step in ninety (1/9 times 1/10).
    switch (random() % 9) {
      case 0: case 1: window->addTab(url("https://x.example/")); break;
      case 2: window->closeTab(anyTab()); break;
      case 3: window->reopenLastClosedTab(); break;
      // random() % 5 - 1 gives counts from -1 to 3, so zero and negative requests are covered too.
      case 4: window->duplicateActiveTab(static_cast<std::int64_t>(random() % 5) - 1); break;
      case 5: window->burnProxyAndReload(anyTab()); break;
      case 6: window->selectTab(static_cast<std::int64_t>(random() % 6)); break;
      case 7:
        if (!tabs.empty())
          tabs[random() % tabs.size()]->webView().callbacks().onCreateWebViewRequest({url("https://p.example/"), false, true});
        break;
      // Dropping a window must give back all its slots and proxies, and the checks below count
      // them.
      case 8: if (random() % 10 == 0) window.reset(); break;
    }
    // Runs the loop so that page-opened tabs are added before anything is counted.
    loop.runUntilIdle();
    // Slots taken in the shared manager must equal the open tabs across all live windows.
    ASSERT_EQ(sessions.activeSessions.get(), openTabs()) << "step " << step;
    for (const auto& w : windows) {
      // Local windows hold no proxies, so only proxied windows are checked.
      if (!w || w->proxyType().isLocal()) continue;
      std::size_t held = 0;
      // Counts the filled entries in the pool. There must be one per open tab, and each tab must
      // hold a proxy.
      for (const auto& entry : w->proxyPool().assigned()) held += entry.has_value();
      ASSERT_EQ(held, w->tabs.get().size()) << "step " << step;
      for (const auto& tab : w->tabs.get()) ASSERT_TRUE(tab->authProxy.get().has_value());
    }
  }
}

}  // namespace
}  // namespace tamberlyne::browser
