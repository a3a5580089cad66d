/*
 * Drives TabNavigationDelegate through a fake engine's view callbacks and the fixture's event
 * loop. Each test checks how navigation events become tab state: the loading flag, error pages
 * with their kind, domain, code and failing address, crash-reporter breadcrumbs and non-fatals,
 * and new-tab requests. Callbacks that return a policy or auth answer give it at once, but tab
 * state changes only after loop.runUntilIdle(). loop.advance moves fake time for two timers: a
 * 30-second loading watchdog after commit and a 60-second timeout for an uncommitted load. Proxied
 * tabs add rules for proxy auth challenges, proxy refusals and lost connections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BrowserTestSupport.h"
#include "TestSupport.h"
#include "browser/TabModel.h"
#include "browser/TabNavigationDelegate.h"

namespace tamberlyne::browser {
namespace {

using namespace std::chrono_literals;
using testing::url;

// Engine errors as an engine adapter reads them, in a domain of the fake engine's own.
NavigationError engineError(NavigationError::Ending ending, NavigationFailureKind kind, std::int64_t code,
                            bool peerConnectionFailed = false, bool httpLayerGaveUp = false) {
  // Fields in order: ending, kind, peer-connection flag, HTTP-layer flag, domain, code,
  // description, failing address text.
  return {ending, kind, peerConnectionFailed, httpLayerGaveUp, "fake-engine-error", code, "engine says no",
          std::nullopt};
}
NavigationError cancelled() {
  // A cancelled ending ends a load quietly: no error page and no breadcrumb.
  return engineError(NavigationError::Ending::cancelled, NavigationFailureKind::unknown, 302);
}
NavigationError handedOver() {
  // The engine ends a load this way after the delegate answered ignore to its main response, and
  // the delegate's own proxy failure is what then shows.
  return engineError(NavigationError::Ending::handedOver, NavigationFailureKind::unknown, 102);
}
NavigationError peerFailure(NavigationFailureKind kind, std::int64_t code) {
  // Sets only the peer-connection flag, with the given kind and code.
  return engineError(NavigationError::Ending::failed, kind, code, true);
}
NavigationError httpLayerGaveUp() {
  // Sets only the HTTP-layer flag, which the delegate reads as too many redirects.
  return engineError(NavigationError::Ending::failed, NavigationFailureKind::unknown, 0, false, true);
}
NavigationError lost(std::int64_t code, std::optional<std::string> failing = std::nullopt) {
  auto error = peerFailure(NavigationFailureKind::connectionLost, code);
  error.failingURLText = std::move(failing);
  return error;
}
NavigationError refused(std::optional<std::string> failing = std::nullopt) {
  auto error = peerFailure(NavigationFailureKind::cannotConnect, 39);
  error.failingURLText = std::move(failing);
  return error;
}

class TabNavigationDelegateTest : public testing::TelemetryFixture {
 protected:
  // Calling this again replaces tab and, through the engine, the current view; opened collects
  // every address the delegate hands to the new-tab callback. A proxied tab gets testProxy(1) and
  // the proxied type, a local tab neither.
  void makeTab(bool proxied = false, const std::string& address = "https://site.example/") {
    std::optional<proxy::AuthProxy> proxy;
    if (proxied) proxy = testing::testProxy(1);
    auto store = engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt);
    tab = std::make_unique<TabModel>(engine, 0, url(address), store,
                                     proxied ? testing::proxiedType() : proxy::ProxyType::local(), proxy,
                                     std::nullopt, [this](const Url& u) { opened.push_back(u); });
  }
  testing::FakeWebView& view() { return *engine.lastView(); }
  TabNavigationDelegate& delegate() { return tab->navigationDelegate(); }

  testing::FakeWebEngine engine;
  std::unique_ptr<TabModel> tab;
  std::vector<Url> opened;
};

TEST_F(TabNavigationDelegateTest, WatchdogResetsLoadingAfterThirtySecondsWithoutStopping) {
  makeTab();
  view().start("https://site.example/");
  view().commit();
  // The commit moves the load past the 60-second timeout and under the 30-second watchdog.
  loop.runUntilIdle();
  EXPECT_TRUE(tab->isLoading.get());
  loop.advance(29'999ms);
  EXPECT_TRUE(tab->isLoading.get());
  loop.advance(1ms);
  // At exactly 30 s the watchdog clears only the loading flag: no stop and no error page.
  EXPECT_FALSE(tab->isLoading.get());
  EXPECT_EQ(view().stopCount, 0);
  EXPECT_FALSE(tab->showsErrorPage());
}

TEST_F(TabNavigationDelegateTest, ASecondStartRestartsTheWatchdog) {
  makeTab();
  view().start();
  view().commit();
  loop.runUntilIdle();
  loop.advance(20s);
  view().start();
  view().commit();
  loop.runUntilIdle();
  loop.advance(15s);  // 35 s after the first start
  EXPECT_TRUE(tab->isLoading.get());
  // The second start at 20 s restarted the watchdog, so it fires at 50 s, 30 s after that start.
  loop.advance(15s);
  EXPECT_FALSE(tab->isLoading.get());
}

TEST_F(TabNavigationDelegateTest, AFinishedLoadLeavesNoTimerBehind) {
  makeTab();
  view().start();
  loop.runUntilIdle();
  view().commit();
  view().finish();
  loop.runUntilIdle();
  EXPECT_FALSE(tab->isLoading.get());
  tab->isLoading.set(true);  // whatever sets it next, this load's watchdog is gone
  // 61 s is past both the watchdog and the timeout, and neither fires once the load has finished.
  loop.advance(61s);
  EXPECT_TRUE(tab->isLoading.get());
  EXPECT_FALSE(tab->showsErrorPage());
}

TEST_F(TabNavigationDelegateTest, AReplacedViewsTimersNeverFire) {
  makeTab(true);
  view().start();
  loop.runUntilIdle();
  auto store = engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt);
  // Replacing the view drops the old view's timers, so 90 s later nothing has reset the flag.
  tab->replaceWebView(store, url("https://next.example/"), std::nullopt);
  tab->isLoading.set(true);
  loop.advance(90s);
  EXPECT_TRUE(tab->isLoading.get());
  EXPECT_FALSE(tab->showsErrorPage());
}

TEST_F(TabNavigationDelegateTest, ALoadWithoutAnswerTimesOutAfterSixtySeconds) {
  makeTab();
  auto id = view().start("https://slow.example/");
  loop.runUntilIdle();
  loop.advance(59'999ms);
  EXPECT_FALSE(tab->showsErrorPage());
  // At 60 s the uncommitted load is stopped, and an error page in the delegate's own load domain
  // shows the address from the start.
  loop.advance(1ms);
  loop.runUntilIdle();
  EXPECT_EQ(view().stopCount, 1);
  ASSERT_TRUE(tab->showsErrorPage());
  const auto& failure = *tab->navigationFailure.get();
  EXPECT_EQ(failure.kind, TabNavigationFailure::Kind::timedOut);
  EXPECT_EQ(failure.domain, errordomain::kLoad);
  EXPECT_EQ(failure.code, kLoadTimedOut);
  EXPECT_EQ(failure.failingURL, url("https://slow.example/"));
  // The engine's report of the stop changes nothing.
  view().failProvisional(cancelled(), id);
  view().finish(id);
  loop.runUntilIdle();
  // The timedOut failure stays even though the engine then reports the stop as a cancel and a
  // finish.
  EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::timedOut);
}

TEST_F(TabNavigationDelegateTest, ACommittedLoadDoesNotTimeOut) {
  makeTab();
  view().start();
  view().commit();
  loop.runUntilIdle();
  loop.advance(120s);
  EXPECT_FALSE(tab->showsErrorPage());
  EXPECT_EQ(view().stopCount, 0);
}

TEST_F(TabNavigationDelegateTest, EndlessRedirectsEndAsARedirectLoop) {
  makeTab();
  view().start("http://loop.example/");
  // After 21 redirects the delegate stops the load itself, once, and shows a tooManyRedirects
  // page.
  for (int i = 0; i < 21; ++i) view().redirect();
  loop.runUntilIdle();
  EXPECT_EQ(view().stopCount, 1);
  ASSERT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::tooManyRedirects);
  EXPECT_EQ(tab->navigationFailure.get()->domain, errordomain::kLoad);
  EXPECT_EQ(tab->navigationFailure.get()->code, kLoadTooManyRedirects);

  // The engine's own verdict after 20 redirects reads the same.
  makeTab();
  view().start("http://loop.example/");
  for (int i = 0; i < 20; ++i) view().redirect();
  // The HTTP layer giving up after 20 redirects is mapped to the same kind.
  view().failProvisional(httpLayerGaveUp());
  loop.runUntilIdle();
  EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::tooManyRedirects);
}

TEST_F(TabNavigationDelegateTest, ProvisionalFailures) {
  makeTab();
  // A cancelled load ends quietly.
  view().start("https://a.example/");
  view().failProvisional(cancelled());
  loop.runUntilIdle();
  EXPECT_FALSE(tab->isLoading.get());
  EXPECT_FALSE(tab->showsErrorPage());
  EXPECT_TRUE(crashReporter.breadcrumbs.empty());

  // Without a failing address in the error, the address at the start is the failing one.
  view().start("https://b.example/");
  view().failProvisional(refused());
  loop.runUntilIdle();
  ASSERT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->navigationFailure.get()->failingURL, url("https://b.example/"));
  EXPECT_EQ(tab->addressText.get(), "https://b.example/");
  // The breadcrumb names the failing address, the error's domain and its code.
  EXPECT_EQ(crashReporter.breadcrumbs.back(), "webview_nav_failed: https://b.example/ - fake-engine-error 39");
  // The error page also suspends media, the same call TabModel makes in presentFailure.
  EXPECT_EQ(view().mediaCalls, std::vector<bool>{true});

  // A failure of another navigation than the one that started has no address: "?".
  auto started = view().start("https://c.example/");
  // An id offset by 7 names a navigation that never started, so no address is known.
  view().failProvisional(peerFailure(NavigationFailureKind::hostNotFound, 0), NavigationId{started.value + 7});
  loop.runUntilIdle();
  EXPECT_EQ(tab->navigationFailure.get()->failingURL, std::nullopt);
  EXPECT_EQ(crashReporter.breadcrumbs.back(), "webview_nav_failed: ? - fake-engine-error 0");

  // The next commit takes the error page away.
  view().currentURL = url("https://d.example/");
  view().start("https://d.example/");
  view().commit();
  loop.runUntilIdle();
  EXPECT_FALSE(tab->showsErrorPage());
  EXPECT_EQ(tab->addressText.get(), "https://d.example/");
}

TEST_F(TabNavigationDelegateTest, FailuresAfterCommitLeaveABreadcrumbUnlessCancelled) {
  makeTab();
  view().currentURL = url("https://a.example/");
  view().start();
  view().commit();
  // A cancel after commit clears loading and leaves no breadcrumb.
  view().failAfterCommit(cancelled());
  loop.runUntilIdle();
  EXPECT_FALSE(tab->isLoading.get());
  EXPECT_TRUE(crashReporter.breadcrumbs.empty());
  view().start();
  view().commit();
  // A real failure after commit leaves a breadcrumb of the view's address and the error's
  // description, and no error page is shown over the committed page.
  view().failAfterCommit(peerFailure(NavigationFailureKind::connectionLost, 34));
  loop.runUntilIdle();
  EXPECT_EQ(crashReporter.breadcrumbs, std::vector<std::string>{"webview_nav_failed: https://a.example/ - engine says no"});
  EXPECT_FALSE(tab->showsErrorPage());
}

TEST_F(TabNavigationDelegateTest, NoChallengeIsEverAnsweredWithCredentials) {
  struct Case {
    const char* name;
    bool proxiedTab;
    AuthChallenge challenge;
    AuthAnswer answer;
  };
  // On a proxied tab a challenge from the proxy is cancelled, on the first ask and on a retry; a
  // site's own challenge, or any challenge in a local tab, gets default handling.
  const Case cases[] = {
      {"proxy, first ask", true, {true, false, "127.0.0.1", 41000}, AuthAnswer::cancel},
      {"proxy, retry", true, {true, true, "127.0.0.1", 41000}, AuthAnswer::cancel},
      {"a site's challenge shows the site's page", true, {false, false, "site.example", 443},
       AuthAnswer::defaultHandling},
      {"local tab", false, {true, false, "proxy.example", 3128}, AuthAnswer::defaultHandling},
  };
  for (const auto& c : cases) {
    makeTab(c.proxiedTab);
    view().start();
    EXPECT_EQ(view().callbacks().onAuthenticationChallenge(c.challenge), c.answer) << c.name;
  }
}

TEST_F(TabNavigationDelegateTest, ProxyChallengeOrderings) {
  // Each case: the challenges raised around one load (before its start, during it), and how the load ends.
  const AuthChallenge ask{true, false, "127.0.0.1", 41000};
  const AuthChallenge retry{true, true, "127.0.0.1", 41000};
  struct Case {
    const char* name;
    std::vector<AuthChallenge> beforeStart;
    std::vector<AuthChallenge> duringLoad;
    NavigationError end;
    std::optional<std::pair<std::string, std::int64_t>> failure;  // domain and code; none: no error page
  };
  // Challenges during a load mark it: however many come, its cancelled end becomes one
  // proxyUnavailable page with code 307, while challenges before its start are not carried into
  // it.
  const Case cases[] = {
      {"several first challenges end the load once, as refused credentials", {}, {ask, ask, ask},
       cancelled(), std::pair{"tamberlyne-proxy-error", 307}},
      {"a retry ends it the same way", {}, {ask, retry}, cancelled(),
       std::pair{"tamberlyne-proxy-error", 307}},
      {"a challenge between loads marks nothing: the stop shows no error page", {ask, retry}, {},
       cancelled(), std::nullopt},
      {"a challenge between loads leaves the next load's own failure as it is", {ask}, {},
       refused(), std::pair{"fake-engine-error", 39}},
  };
  for (const auto& c : cases) {
    makeTab(true);
    view().start("https://a.example/");
    view().commit();
    view().finish();
    loop.runUntilIdle();
    // Between loads every proxy challenge is still cancelled.
    for (const auto& challenge : c.beforeStart) EXPECT_EQ(view().callbacks().onAuthenticationChallenge(challenge), AuthAnswer::cancel);
    view().start("https://site.example/");
    for (const auto& challenge : c.duringLoad) EXPECT_EQ(view().callbacks().onAuthenticationChallenge(challenge), AuthAnswer::cancel);
    view().failProvisional(c.end);
    loop.runUntilIdle();
    EXPECT_EQ(tab->showsErrorPage(), c.failure.has_value()) << c.name;
    // Cases that expect no page, or fail the check above, have nothing more to compare.
    if (!c.failure || !tab->showsErrorPage()) continue;
    const auto& failure = *tab->navigationFailure.get();
    EXPECT_EQ(failure.kind, TabNavigationFailure::Kind::proxyUnavailable) << c.name;
    EXPECT_EQ(std::pair(failure.domain, failure.code), *c.failure) << c.name;
  }
  EXPECT_FALSE(logs.contains("secret1"));
}

TEST_F(TabNavigationDelegateTest, TheProxyPathsRefusalsAreProxyFailures) {
  struct Case {
    const char* name;
    MainResourceResponse response;
    PolicyAnswer answer;
    std::int64_t code;  // of the failure when ignored
  };
  // Only these become proxy failures: header-less https tunnel statuses (403 gives code 311, 401
  // and 407 give 307) and responses whose Proxy-Status names the relay; a site's page, a plain
  // header-less 502 and another's Proxy-Status are allowed.
  const Case cases[] = {
      {"a site's own error page", {url("https://site.example/"), 502, 3, ""}, PolicyAnswer::allow, 0},
      {"a plain page without headers", {url("http://site.example/"), 502, 0, ""}, PolicyAnswer::allow, 0},
      {"someone else's Proxy-Status", {url("http://site.example/"), 502, 4, "cache.example; error=x"},
       PolicyAnswer::allow, 0},
      {"tunnel refused", {url("https://site.example/"), 403, 0, ""}, PolicyAnswer::ignore, 311},
      {"tunnel, credentials refused", {url("https://site.example/"), 407, 0, ""}, PolicyAnswer::ignore, 307},
      {"tunnel, credentials refused with 401", {url("https://site.example/"), 401, 0, ""}, PolicyAnswer::ignore, 307},
      {"the relay could not reach the proxy",
       {url("http://site.example/"), 502, 4, "tamberlyne-relay; error=connection_refused"}, PolicyAnswer::ignore, 311},
      {"the relay saw the credentials refused",
       {url("http://site.example/"), 407, 4, "tamberlyne-relay; error=http_request_denied"}, PolicyAnswer::ignore,
       307},
  };
  for (const auto& c : cases) {
    makeTab(true);
    auto id = view().start(c.response.url.absoluteString());
    EXPECT_EQ(view().callbacks().onMainResourceResponse(id, c.response), c.answer) << c.name;
    if (c.answer == PolicyAnswer::allow) continue;
    // After the ignore the engine reports the load as handed over, and the delegate's own failure
    // with the case's code shows.
    view().failProvisional(handedOver());
    loop.runUntilIdle();
    ASSERT_TRUE(tab->showsErrorPage()) << c.name;
    EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::proxyUnavailable) << c.name;
    EXPECT_EQ(tab->navigationFailure.get()->code, c.code) << c.name;
  }

  makeTab(false);  // a local tab has no proxy path
  auto id = view().start("https://site.example/");
  // Even a 407 passes through in a local tab.
  EXPECT_EQ(view().callbacks().onMainResourceResponse(id, {url("https://site.example/"), 407, 0, ""}), PolicyAnswer::allow);
  EXPECT_EQ(view().callbacks().onMainResourceResponse(id, {url("http://site.example/"), 502, 4, "tamberlyne-relay; error=x"}),
            PolicyAnswer::allow);
}

TEST_F(TabNavigationDelegateTest, ABrokenProxiedLoadIsAProxyFailureOnlyWhenTheProxyNoLongerAnswers) {
  struct Case {
    const char* name;
    NavigationError error;
    bool proxyAnswers;
    TabNavigationFailure::Kind kind;
  };
  const Case cases[] = {
      {"proxy gone, http", lost(34, "http://site.example/"), false,
       TabNavigationFailure::Kind::proxyUnavailable},
      {"proxy gone, https", lost(44, "https://site.example/"), false,
       TabNavigationFailure::Kind::proxyUnavailable},
      {"the site hung up through a live proxy, http", lost(34, "http://site.example/"),
       true, TabNavigationFailure::Kind::connectionLost},
      {"the site hung up through a live proxy, https", lost(44, "https://site.example/"),
       true, TabNavigationFailure::Kind::connectionLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTab(true);
    auto& store = dynamic_cast<testing::FakeWebsiteDataStore&>(*tab->dataStore());
    view().start(*c.error.failingURLText);
    view().failProvisional(c.error);
    loop.runUntilIdle();
    // Until the proxy has said, the load is not over and nothing is shown.
    ASSERT_EQ(store.proxyChecks.size(), 1u);
    EXPECT_TRUE(tab->isLoading.get());
    EXPECT_FALSE(tab->showsErrorPage());
    // The single proxy check decides the kind: no answer gives proxyUnavailable, an answer gives
    // connectionLost; domain, code and address stay the engine's.
    store.proxyChecks[0](c.proxyAnswers);
    loop.runUntilIdle();
    ASSERT_TRUE(tab->showsErrorPage());
    EXPECT_EQ(tab->navigationFailure.get()->kind, c.kind);
    EXPECT_EQ(tab->navigationFailure.get()->domain, "fake-engine-error");
    EXPECT_EQ(tab->navigationFailure.get()->code, c.error.code);
    EXPECT_EQ(tab->navigationFailure.get()->failingURL, url(*c.error.failingURLText));
    EXPECT_FALSE(tab->isLoading.get());
    EXPECT_EQ(view().loads.size(), 1u);  // nothing tried again
    EXPECT_EQ(store.proxyChecks.size(), 1u);
  }

  makeTab(false);  // a local tab has no proxy to ask
  auto& store = dynamic_cast<testing::FakeWebsiteDataStore&>(*tab->dataStore());
  view().start("https://site.example/");
  // A local tab shows connectionLost at once, without asking any proxy.
  view().failProvisional(lost(34));
  loop.runUntilIdle();
  EXPECT_TRUE(store.proxyChecks.empty());
  ASSERT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::connectionLost);
}

TEST_F(TabNavigationDelegateTest, AProxysLateWordChangesNothingOnceTheTabMovedOn) {
  struct Case {
    const char* name;
    std::function<void()> movedOn;
  };
  // Each case moves the tab on while the proxy check is still open, which makes its answer stale.
  const Case cases[] = {
      {"a newer load asked for", [this] { tab->load(url("https://next.example/")); }},
      {"a newer load started", [this] { view().start("https://next.example/"); }},
      {"the page died", [this] { view().callbacks().onWebProcessTerminated(WebProcessTerminationReason::crashed); }},
      {"a new view (burn)",
       [this] {
         tab->replaceWebView(engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt),
                             url("https://site.example/"), std::nullopt);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTab(true);
    auto store = std::dynamic_pointer_cast<testing::FakeWebsiteDataStore>(tab->dataStore());
    view().start("https://site.example/");
    view().failProvisional(lost(34, "https://site.example/"));
    loop.runUntilIdle();
    ASSERT_EQ(store->proxyChecks.size(), 1u);
    c.movedOn();
    loop.runUntilIdle();
    // Taken after moving on, so the test checks only that the late answer adds nothing.
    const auto shown = tab->navigationFailure.get();
    // A "proxy gone" answer that would otherwise show proxyUnavailable.
    store->proxyChecks[0](false);
    loop.runUntilIdle();
    EXPECT_EQ(tab->navigationFailure.get(), shown);
  }
}

TEST_F(TabNavigationDelegateTest, TheTimeOutOfAReplacedLoadNeverStopsTheNewerOne) {
  makeTab();
  view().start("https://slow.example/");
  loop.runUntilIdle();
  loop.advance(59s);
  // The user asks for another page; the engine has not reported its start yet when the old load's minute is up.
  tab->load(url("https://next.example/"));
  // The old load's minute runs out here, after the newer load was asked for, so nothing is
  // stopped.
  loop.advance(2s);
  loop.runUntilIdle();
  EXPECT_EQ(view().stopCount, 0);
  EXPECT_FALSE(tab->showsErrorPage());
  // The new load keeps its own full minute.
  view().start("https://next.example/");
  loop.runUntilIdle();
  loop.advance(59s);
  EXPECT_EQ(view().stopCount, 0);
  // The timeout counts from the new start, so it fires 60 s after it.
  loop.advance(1s);
  loop.runUntilIdle();
  EXPECT_EQ(view().stopCount, 1);
  ASSERT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->navigationFailure.get()->failingURL, url("https://next.example/"));

  // reload, goBack and goForward each supersede the slow load the same way, so its timeout never
  // stops anything.
  for (const auto& command : std::vector<std::function<void()>>{[&] { tab->reload(); }, [&] { tab->goBack(); },
                                                                 [&] { tab->goForward(); }}) {
    makeTab();
    view().start("https://slow.example/");
    loop.runUntilIdle();
    command();
    loop.advance(61s);
    loop.runUntilIdle();
    EXPECT_EQ(view().stopCount, 0);
  }
}

TEST_F(TabNavigationDelegateTest, TitleAndAddressFollowTheView) {
  makeTab(false, "about:blank");
  // Titles are trimmed, and a blank one falls back to New Tab.
  view().setTitle("  Hello  ");
  loop.runUntilIdle();
  EXPECT_EQ(tab->title.get(), "Hello");
  view().setTitle("   ");
  loop.runUntilIdle();
  EXPECT_EQ(tab->title.get(), "New Tab");
  tab->title.set("Kept");
  // A blank title at the end of a load does not overwrite a title already set.
  view().currentTitle = " ";
  view().start();
  view().commit();
  view().finish();
  loop.runUntilIdle();
  EXPECT_EQ(tab->title.get(), "Kept");

  // An about:blank URL does not count as navigating away from the initial blank page.
  view().setURL("about:blank");
  loop.runUntilIdle();
  EXPECT_FALSE(tab->hasNavigatedAwayFromInitialBlank.get());
  view().setURL("https://x.example/");
  loop.runUntilIdle();
  EXPECT_TRUE(tab->hasNavigatedAwayFromInitialBlank.get());
  EXPECT_EQ(tab->addressText.get(), "https://x.example/");

  tab->presentFailure({TabNavigationFailure::Kind::unknown, url("https://failed.example/"), "x", 1});
  view().setURL("https://y.example/");
  loop.runUntilIdle();
  // While an error page shows, URL changes from the view leave the address text on the failing
  // address.
  EXPECT_EQ(tab->addressText.get(), "https://failed.example/");
}

TEST_F(TabNavigationDelegateTest, NewWindowRequests) {
  makeTab();
  const NavigationAction targeted{url("https://a.example/"), true, true};
  const NavigationAction noURL{std::nullopt, false, true};
  const NavigationAction checkout{url("https://WWW.TicketMaster.com/CHECKOUT/1"), false, true};
  const NavigationAction other{url("https://b.example/"), false, true};
  const NavigationAction fileURL{url("file:///etc/passwd"), false, true};

  // Targeted actions and actions without a URL are allowed; the checkout address is ignored and
  // loaded in this tab, another web address is ignored and opened in a new tab, and a file address
  // is ignored and dropped.
  EXPECT_EQ(view().callbacks().onNewWindowAction(targeted), PolicyAnswer::allow);
  EXPECT_EQ(view().callbacks().onNewWindowAction(noURL), PolicyAnswer::allow);
  EXPECT_EQ(view().callbacks().onNewWindowAction(checkout), PolicyAnswer::ignore);
  EXPECT_EQ(view().callbacks().onNewWindowAction(other), PolicyAnswer::ignore);
  EXPECT_EQ(view().callbacks().onNewWindowAction(fileURL), PolicyAnswer::ignore);
  EXPECT_TRUE(opened.empty());  // nothing happens inside the engine's callback
  const auto loadsBefore = view().loads.size();
  // Both hand-offs run on the loop, after the engine's callback has returned.
  loop.runUntilIdle();
  EXPECT_EQ(opened, std::vector<Url>{url("https://b.example/")});
  ASSERT_EQ(view().loads.size(), loadsBefore + 1);
  EXPECT_EQ(view().loads.back(), url("https://WWW.TicketMaster.com/CHECKOUT/1"));

  opened.clear();
  view().callbacks().onCreateWebViewRequest(targeted);
  view().callbacks().onCreateWebViewRequest(noURL);
  view().callbacks().onCreateWebViewRequest(fileURL);
  view().callbacks().onCreateWebViewRequest({url("about:blank"), false, true});
  loop.runUntilIdle();
  // Of the four create-view requests, only the about:blank one is opened in a new tab.
  EXPECT_EQ(opened, std::vector<Url>{url("about:blank")});

  delegate().setOnOpenInNewTab(nullptr);
  // With no new-tab callback left, the delegate allows the action instead.
  EXPECT_EQ(view().callbacks().onNewWindowAction(other), PolicyAnswer::allow);
}

TEST_F(TabNavigationDelegateTest, CheckoutRule) {
  // Matches only the checkout host or a subdomain of it, in any letter case, with a path starting
  // /checkout; extra text after "checkout" still matches, but a shorter path does not.
  const std::pair<const char*, bool> cases[] = {
      {"https://ticketmaster.com/checkout", true},   {"https://x.ticketmaster.com/checkoutnow", true},
      {"https://X.TICKETMASTER.COM/CHECKOUT/a", true}, {"https://notticketmaster.com/checkout", false},
      {"https://ticketmaster.com.evil/checkout", false}, {"https://ticketmaster.com/check", false},
      {"https://ticketmaster.com/", false},          {"about:blank", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isInPlaceCheckoutURL(url(text)), expected) << text;
}

TEST_F(TabNavigationDelegateTest, ADeadWebProcessShowsTheTabsFailureOnceAndNothingReloadsByItself) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeWebView&)> before;  // what the view went through before its process died
    std::string pageText;                               // named by the log line and the report
    std::string failingURL;                             // what Try Again loads
  };
  const Case cases[] = {
      {"idle, showing a page",
       [](testing::FakeWebView& v) {
         v.setURL("https://site.example/page");
         v.commit(v.start("https://site.example/page"));
         v.finish();
       },
       "https://site.example/page", "https://site.example/page"},
      {"no page yet: the address text", [](testing::FakeWebView&) {}, "https://typed.example/",
       "https://typed.example/"},
      {"while a new address loads",
       [](testing::FakeWebView& v) {
         v.setURL("https://site.example/");
         v.start("https://next.example/");
       },
       "https://site.example/", "https://next.example/"},
      {"committed, not finished",
       [](testing::FakeWebView& v) {
         v.start("https://next.example/");
         v.setURL("https://next.example/");
         v.commit();
       },
       "https://next.example/", "https://next.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTab(false, "https://typed.example/");
    c.before(view());
    loop.runUntilIdle();
    crashReporter.nonFatals.clear();
    logs.clear();
    const auto loadsBefore = view().loads.size();

    // The termination is reported once, whatever the engine says afterwards about the dead page's
    // load, and no timer fires later.
    view().callbacks().onWebProcessTerminated(WebProcessTerminationReason::crashed);
    // What the engine may still say about the dead page's load changes nothing.
    view().failProvisional(peerFailure(NavigationFailureKind::connectionLost, 34));
    view().failAfterCommit(peerFailure(NavigationFailureKind::connectionLost, 34));
    view().finish();
    loop.runUntilIdle();
    loop.advance(61s);

    ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
    EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
              "WKWebView WebContent process terminated for tab " + tab->id().toString() + " at " + c.pageText);
    const auto lines = logs.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find("] WebContent process terminated for tab " + tab->id().toString() +
                                               " at " + c.pageText) != std::string::npos;
                            }),
              1);
    // The failure names the address Try Again should load: the address of a started load if there
    // is one, otherwise the page's address or the typed text.
    EXPECT_EQ(tab->navigationFailure.get(), processTerminationFailure(url(c.failingURL)));
    EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::unknown);
    EXPECT_FALSE(tab->isLoading.get());
    // Nothing loads, reloads or stops by itself after the crash.
    EXPECT_EQ(view().loads.size(), loadsBefore);
    EXPECT_EQ(view().reloadCount, 0);
    EXPECT_EQ(view().stopCount, 0);

    // Try Again loads the address in the view, which starts a new web process for it.
    tab->reload();
    ASSERT_EQ(view().loads.size(), loadsBefore + 1);
    EXPECT_EQ(view().loads.back(), url(c.failingURL));
    view().start(c.failingURL);
    view().commit();
    view().finish();
    loop.runUntilIdle();
    EXPECT_FALSE(tab->showsErrorPage());
    EXPECT_FALSE(tab->isLoading.get());
  }
}

TEST_F(TabNavigationDelegateTest, ADeadWebProcessBehindAnErrorPageKeepsThatPage) {
  makeTab(false, "https://typed.example/");
  view().failProvisional(refused("https://typed.example/"), view().start());
  loop.runUntilIdle();
  const auto shown = tab->navigationFailure.get();
  ASSERT_TRUE(shown.has_value());
  // The non-fatal is still reported, but the error page already shown is kept.
  view().callbacks().onWebProcessTerminated(WebProcessTerminationReason::exceededMemoryLimit);
  loop.runUntilIdle();
  EXPECT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_EQ(tab->navigationFailure.get(), shown);
}

TEST_F(TabNavigationDelegateTest, AfterADeadWebProcessTheNextLoadIsHeardAgain) {
  makeTab(false, "https://typed.example/");
  // After the crash the tab hears the next load's failure again and shows it normally.
  view().callbacks().onWebProcessTerminated(WebProcessTerminationReason::crashed);
  loop.runUntilIdle();
  tab->load(url("https://next.example/"));
  view().failProvisional(refused("https://next.example/"), view().start());
  loop.runUntilIdle();
  ASSERT_TRUE(tab->showsErrorPage());
  EXPECT_EQ(tab->navigationFailure.get()->kind, TabNavigationFailure::Kind::cannotConnect);
  EXPECT_EQ(tab->navigationFailure.get()->failingURL, url("https://next.example/"));
}

TEST_F(TabNavigationDelegateTest, FaviconComesFromTheViewAndIsNeverCleared) {
  makeTab();
  auto icon = std::make_shared<const PngBytes>(PngBytes{0x89, 'P'});
  view().callbacks().onFaviconChanged(icon);
  loop.runUntilIdle();
  EXPECT_EQ(tab->favicon.get(), icon);
  // A null favicon from the view, and a full load after it, leave the last icon in place.
  view().callbacks().onFaviconChanged(nullptr);
  view().start();
  view().commit();
  view().finish();
  loop.runUntilIdle();
  EXPECT_EQ(tab->favicon.get(), icon);
}

}  // namespace
}  // namespace tamberlyne::browser
