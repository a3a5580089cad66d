/*
 * Implements a browser window's tab state: opening, closing, reopening, duplicating and selecting
 * tabs, each tab tied to a session slot from the session manager and, outside local mode, to a
 * proxy from the pool. The tab list and the selected tab ID are published values; the constructor
 * observes both to keep the crash reporter's tab count and active tab URL current. Most user
 * actions first clear any shown refusal, then call openTab or select. When a slot, proxy or data
 * store cannot be had, what was taken is released and a refusal reason is published instead of a
 * tab. In per-window isolation the proxy and data store are made once, lazily, and shared by every
 * tab.
 */
#include "browser/BrowserWindowState.h"

#include <algorithm>
#include <stdexcept>

#include "core/AnalyticsManager.h"
#include "core/ApplicationTermination.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "core/Text.h"

namespace tamberlyne::browser {

namespace {
// Parsed once, on first use, and shared by every caller that falls back to a blank page.
const Url& aboutBlank() {
  static const Url url = *Url::parse("about:blank");
  return url;
}
}  // namespace

// Builds the non-fatal report's message; the tab ID part is empty when no ID is given, as for the
// two pool-exhaustion faults.
std::string describe(BrowserWindowStateFault fault, const std::optional<core::Uuid>& tabID) {
  const std::string id = tabID ? tabID->toString() : std::string();
  switch (fault) {
    case BrowserWindowStateFault::tabNotFoundOnClose:
      return "closeTab: no tab found for id " + id + " - tab list out of sync with UI.";
    case BrowserWindowStateFault::tabNotFoundOnBurn:
      return "burnProxyAndReload: no tab found for id " + id + " - tab list out of sync with UI.";
    case BrowserWindowStateFault::proxyPoolExhaustedForProxiedTab:
      return "burnProxyAndReload: pool returned no replacement for a non-local, per-tab session.";
    case BrowserWindowStateFault::proxyPoolExhaustedOnAdd:
      return "addTab: pool returned no proxy for a non-local session; the tab was not opened.";
  }
  // Reached only if the fault holds a value outside the enumerators, since every case returns.
  return {};
}

// Whole seconds since the clock's epoch, floored: a time 1.9 s after the epoch gives
// "Tamberlyne-1.png".
std::string screenshotFileName(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  return "Tamberlyne-" + std::to_string(seconds) + ".png";
}

// The case-insensitive check keeps "Shot.PNG" as chosen; otherwise ".png" is appended, so "shot"
// becomes "shot.png" and "shot.jpg" becomes "shot.jpg.png". A name shorter than four characters
// always gets the extension.
std::filesystem::path withPngExtension(const std::filesystem::path& chosen) {
  const std::string name = chosen.filename().string();
  if (name.size() >= 4 && core::toLowerAscii(std::string_view(name).substr(name.size() - 4)) == ".png") return chosen;
  std::filesystem::path named = chosen;
  named += ".png";
  return named;
}

// Reports a non-fatal whose code is the fault's numeric value and whose message is describe()'s
// text, with an empty JSON object as extra data.
void BrowserWindowState::recordFault(BrowserWindowStateFault fault, const std::optional<core::Uuid>& tabID) {
  options_.crashReporting->recordNonFatal({"BrowserWindowStateFault", static_cast<std::int64_t>(fault),
                                           describe(fault, tabID), nlohmann::ordered_json::object()});
}

void BrowserWindowState::logEvent(const core::AnalyticsEvent& event) {
  core::AnalyticsManager::logEvent(*options_.analytics, event);
}

// Made through make_shared because openTab and takeScreenshot take weak_from_this, which gives an
// empty weak pointer unless a shared_ptr owns the object.
std::shared_ptr<BrowserWindowState> BrowserWindowState::create(WebEngine& engine, SessionManager& sessionManager,
                                                               proxy::ProxyPoolService proxyPool, Options options) {
  return std::make_shared<BrowserWindowState>(engine, sessionManager, std::move(proxyPool), std::move(options));
}

BrowserWindowState::BrowserWindowState(WebEngine& engine, SessionManager& sessionManager,
                                       proxy::ProxyPoolService proxyPool, Options options)
    : engine_(engine), sessionManager_(sessionManager), proxyPool_(std::move(proxyPool)), options_(std::move(options)) {
  // Both services are dereferenced later without checks, so a missing one fails here, at
  // construction.
  if (!options_.crashReporting || !options_.analytics) {
    throw std::invalid_argument("BrowserWindowState needs its crash reporting and analytics");
  }
  // Each change to the list resets "open_tab_count" to the new size.
  tabsConnection_ = tabs.observe([this](const Tabs& list) {
    options_.crashReporting->setCustomValue(static_cast<std::int64_t>(list.size()), "open_tab_count");
  });
  // A new selection ends any shown refusal and moves the "active_tab_url" observation to the newly
  // selected tab.
  selectionConnection_ = selectedTabID.observe([this](const auto&) {
    dismissTabRefusal();
    observeActiveTabURL();
  });
}

// Gives back every remaining tab's session slot and, outside local mode, its proxy. The URL
// observer, which captures this, is disconnected first.
BrowserWindowState::~BrowserWindowState() {
  activeTabURLCancellable_.disconnect();
  for (const auto& tab : tabs.get()) {
    sessionManager_.releaseSessionSlot(tab->sessionSlot());
    if (!proxyType().isLocal()) proxyPool_.releaseProxyForSlot(tab->sessionSlot());
  }
}

// Each store gets a fresh random UUID, so two calls do not produce stores with the same identity.
std::shared_ptr<WebsiteDataStore> BrowserWindowState::makeWebsiteDataStore(
    const std::optional<proxy::AuthProxy>& proxy) {
  return engine_.makeWebsiteDataStore(core::Uuid::random(), proxy);
}

// Computed once: local mode leaves it empty, other modes take the pool's proxy for slot 0. An
// empty answer from the pool is kept too, so later calls never ask again.
const std::optional<proxy::AuthProxy>& BrowserWindowState::perWindowProxy() {
  if (!perWindowProxyComputed_) {
    perWindowProxyComputed_ = true;
    if (!proxyType().isLocal()) perWindowProxy_ = proxyPool_.proxyForSlot(0);
  }
  return perWindowProxy_;
}

// Kept only once non-null: a failed store is not cached, so the next call tries again with the
// same proxy.
const std::shared_ptr<WebsiteDataStore>& BrowserWindowState::perWindowDataStore() {
  if (!perWindowDataStore_) perWindowDataStore_ = makeWebsiteDataStore(perWindowProxy());
  return perWindowDataStore_;
}

// Sets the value only when a reason is shown, so observers see no change when there is none.
void BrowserWindowState::dismissTabRefusal() {
  if (tabRefusalReason.get()) tabRefusalReason.set(std::nullopt);
}

// Gives back the slot taken for the tab that could not open, records the pool fault and publishes
// kNoProxyForTab; openTab also sends a failed data store here.
void BrowserWindowState::refuseTab(std::int64_t slot) {
  sessionManager_.releaseSessionSlot(slot);
  recordFault(BrowserWindowStateFault::proxyPoolExhaustedOnAdd);
  refuse(kNoProxyForTab);
}

TabModel* BrowserWindowState::addTab(const std::optional<Url>& url) {
  dismissTabRefusal();
  return openTab(url);
}

// addTab without starting a new action: the operations that open tabs keep the refusal of the tab that did not.
TabModel* BrowserWindowState::openTab(const std::optional<Url>& url) {
  // With no URL the tab opens on about:blank.
  const Url address = url.value_or(aboutBlank());
  // The slot comes first; with none left the tab is refused without recording a fault and nothing
  // else is taken.
  const auto slot = sessionManager_.acquireSessionSlot();
  if (!slot) {
    refuse(kNoSessionForTab);
    return nullptr;
  }

  std::optional<proxy::AuthProxy> proxy;
  std::shared_ptr<WebsiteDataStore> store;
  // Per-tab isolation asks the pool for this tab's own slot; per-window isolation shares the
  // window's proxy, which is empty in local mode.
  if (options_.isolationMode == SessionIsolationMode::perTab) {
    if (!proxyType().isLocal()) proxy = proxyPool_.proxyForSlot(*slot);
  } else {
    proxy = perWindowProxy();
  }
  // A non-local tab with no proxy is refused and its slot released; a local tab goes on without
  // one.
  if (!proxyType().isLocal() && !proxy) {
    refuseTab(*slot);
    return nullptr;
  }
  // Per-tab isolation makes a new store for each tab; per-window isolation reuses the one shared
  // store.
  store = options_.isolationMode == SessionIsolationMode::perTab ? makeWebsiteDataStore(proxy)
                                                                      : perWindowDataStore();
  if (!store) {
    refuseTab(*slot);
    return nullptr;
  }

  // Captures a weak reference: once the window state is destroyed, a link opened in a new tab does
  // nothing.
  auto onOpenInNewTab = [weak = weak_from_this()](const Url& target) {
    if (auto self = weak.lock()) self->addTab(target);
  };
  auto tab = std::make_shared<TabModel>(engine_, *slot, address, std::move(store), proxyType(), std::move(proxy),
                                        options_.userAgent, std::move(onOpenInNewTab), options_.timings);
  TabModel* added = tab.get();
  // The tab is in the list before it is selected, so the selection observer finds it when it looks
  // the ID up.
  tabs.modify([&](Tabs& list) { list.push_back(std::move(tab)); });
  select(*added);
  logEvent(core::AnalyticsEvent::tabOpened());
  return added;
}

// Linear search by ID; null when no tab has it.
TabModel* BrowserWindowState::tab(const core::Uuid& tabID) const {
  for (const auto& candidate : tabs.get())
    if (candidate->id() == tabID) return candidate.get();
  return nullptr;
}

TabModel* BrowserWindowState::selectedTab() const {
  if (!selectedTabID.get()) return nullptr;
  return tab(*selectedTabID.get());
}

// None when nothing is selected or when the selected ID is no longer in the list.
std::optional<std::size_t> BrowserWindowState::selectedIndex() const {
  if (!selectedTabID.get()) return std::nullopt;
  const auto& list = tabs.get();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->id() == *selectedTabID.get()) return i;
  return std::nullopt;
}

void BrowserWindowState::closeTab(const core::Uuid& tabID) {
  dismissTabRefusal();
  const auto& list = tabs.get();
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t->id() == tabID; });
  if (found == list.end()) {
    recordFault(BrowserWindowStateFault::tabNotFoundOnClose, tabID);
    return;
  }
  // Only a tab with a current URL can be reopened later.
  if (auto url = (*found)->currentURL()) pushClosedTabURL(*url);
  const std::int64_t slot = (*found)->sessionSlot();
  // The index is taken before the edit, as the iterator into the list need not stay valid once the
  // list changes.
  const auto position = found - list.begin();
  std::shared_ptr<TabModel> closing;  // dropped at the end, after the list no longer shows it
  tabs.modify([&](Tabs& editable) {
    closing = std::move(editable[static_cast<std::size_t>(position)]);
    editable.erase(editable.begin() + position);
  });
  // Slot and proxy are given back after the tab has left the list.
  sessionManager_.releaseSessionSlot(slot);
  if (!proxyType().isLocal()) proxyPool_.releaseProxyForSlot(slot);
  logEvent(core::AnalyticsEvent::tabClosed());
  // Selection goes to the last tab in the list, not to the closed tab's neighbour.
  if (!tabs.get().empty()) {
    select(*tabs.get().back());
    return;
  }
  // The window keeps no trace of the closed tab, even when no tab can replace it (no proxy left): the refusal then
  // shows where the web view was.
  selectedTabID.set(std::nullopt);
  // openTab rather than addTab, so a refusal for the replacement tab stays shown.
  openTab(options_.initialURL);
}

// Closing the only tab quits the application instead of leaving an empty window; with no tabs at
// all, closeTab records the not-found fault.
void BrowserWindowState::requestCloseTab(const core::Uuid& tabID) {
  dismissTabRefusal();
  if (tabs.get().size() == 1) {
    TB_LOG_INFO("Quitting app: close last tab");
    core::requestApplicationTerminate();
    return;
  }
  closeTab(tabID);
}

// Keeps only the newest kClosedTabsStackCap addresses: pushing one past the cap drops the oldest
// from the front.
void BrowserWindowState::pushClosedTabURL(const Url& url) {
  closedTabsStack.modify([&](std::vector<Url>& stack) {
    stack.push_back(url);
    if (stack.size() > kClosedTabsStackCap)
      stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(stack.size() - kClosedTabsStackCap));
  });
}

void BrowserWindowState::reopenLastClosedTab() {
  dismissTabRefusal();
  if (closedTabsStack.get().empty()) return;
  // The address leaves the stack only when its tab really opened.
  const Url url = closedTabsStack.get().back();
  if (openTab(url) == nullptr) return;
  closedTabsStack.modify([](std::vector<Url>& stack) { stack.pop_back(); });
  logEvent(core::AnalyticsEvent::tabReopened());
}

// Room is the space left under maxBrowserTabs, never below zero. With a limit of 20, 18 open tabs
// and count 5: room 2, wanted 2. Both copies open, so opened is 2, below 5, and with no failure
// cause the refusal reads "Only 2 of 5 copies opened. A window holds at most 20 tabs." The method
// returns 2.
std::int64_t BrowserWindowState::duplicateActiveTab(std::int64_t count) {
  dismissTabRefusal();
  TabModel* selected = selectedTab();
  if (selected == nullptr) return 0;
  const std::int64_t room = std::max<std::int64_t>(0, options_.maxBrowserTabs - static_cast<std::int64_t>(tabs.get().size()));
  const std::int64_t wanted = std::min(room, std::max<std::int64_t>(0, count));
  // Copies load the selected tab's current URL, or about:blank when it has none.
  const Url address = selected->currentURL().value_or(aboutBlank());
  std::int64_t opened = 0;
  std::optional<std::string> cause;
  for (std::int64_t i = 0; i < wanted; ++i) {
    if (openTab(address) != nullptr) {
      ++opened;
    } else if (!cause) {
      // The first failure's reason is read now, before a later copy's selection clears it.
      cause = tabRefusalReason.get();
    }
  }
  if (count > 0 && opened < count) {
    // Each copy that opens selects itself, which ends the refusal of one that did not: say it once, at the end.
    if (!cause) cause = "A window holds at most " + std::to_string(options_.maxBrowserTabs) + " tabs.";
    refuse(opened == 0 ? *cause
                       : "Only " + std::to_string(opened) + " of " + std::to_string(count) + " copies opened. " + *cause);
  }
  // Nothing is logged when no copy opened.
  if (opened == 0) return 0;
  TB_LOG_INFO("Duplicated tab " + std::to_string(opened) + "x (requested " + std::to_string(count) + ", room " +
              std::to_string(room) + ") -> " + address.absoluteString());
  logEvent(core::AnalyticsEvent::tabDuplicated(opened));
  return opened;
}

// Reloads every tab in list order, whether or not it is selected.
void BrowserWindowState::reloadAllTabs() {
  dismissTabRefusal();
  for (const auto& tab : tabs.get()) tab->reload();
  TB_LOG_INFO("Reload all tabs: " + std::to_string(tabs.get().size()));
}

// Acts only for non-local windows in per-tab isolation; a burn gives the tab a new proxy and a new
// data store, and with them a new web view.
void BrowserWindowState::burnProxyAndReload(const core::Uuid& tabID) {
  dismissTabRefusal();
  if (proxyType().isLocal()) {
    TB_LOG_INFO("Burn ignored: Local mode");
    return;
  }
  if (options_.isolationMode != SessionIsolationMode::perTab) {
    TB_LOG_INFO("Burn ignored: not perTab isolation mode");
    return;
  }
  TabModel* target = tab(tabID);
  if (target == nullptr) {
    recordFault(BrowserWindowStateFault::tabNotFoundOnBurn, tabID);
    return;
  }
  auto proxy = proxyPool_.rotateProxyForSlot(target->sessionSlot());
  if (!proxy) {
    TB_LOG_WARNING(kNoProxyForBurn);
    recordFault(BrowserWindowStateFault::proxyPoolExhaustedForProxiedTab);
    refuse(kNoProxyForBurn);
    return;
  }
  // Falls back to the window's initial URL, not about:blank.
  const Url address = target->currentURL().value_or(options_.initialURL);
  auto store = makeWebsiteDataStore(proxy);
  if (!store) {
    // Refused as when no proxy is left: the tab keeps its proxy, and so does its slot in the pool.
    TB_LOG_WARNING("Burn failed: the new proxy's path could not be opened");
    // Gives the slot's old proxy back to the pool, undoing the rotation.
    proxyPool_.restoreProxyForSlot(target->sessionSlot(), target->authProxy.get());
    recordFault(BrowserWindowStateFault::proxyPoolExhaustedForProxiedTab);
    refuse(kNoProxyForBurn);
    return;
  }
  // The new proxy is published before the web view is replaced with one that uses it.
  target->authProxy.set(proxy);
  target->replaceWebView(std::move(store), address, options_.userAgent);
  logEvent(core::AnalyticsEvent::proxyBurned());
  TB_LOG_INFO("Burned proxy for slot " + std::to_string(target->sessionSlot()) + ". New proxy: " + proxy->host + ":" +
              std::to_string(proxy->port) + ". URL: " + address.absoluteString());
}

// Wraps around: with 3 tabs and index 2, (2 + 1) % 3 selects index 0. Nothing happens when the
// selected ID is not in the list.
void BrowserWindowState::selectNextTab() {
  dismissTabRefusal();
  const auto& list = tabs.get();
  if (list.size() < 2) return;
  if (auto index = selectedIndex()) select(*list[(*index + 1) % list.size()]);
}

void BrowserWindowState::selectPreviousTab() {
  dismissTabRefusal();
  const auto& list = tabs.get();
  if (list.size() < 2) return;
  // Adding size before subtracting keeps the unsigned index from wrapping: with 3 tabs and index
  // 0, (0 + 3 - 1) % 3 selects index 2.
  if (auto index = selectedIndex()) select(*list[(*index + list.size() - 1) % list.size()]);
}

void BrowserWindowState::selectTab(std::int64_t index) {
  dismissTabRefusal();
  const auto& list = tabs.get();
  // Indexes outside the list, negative ones included, are ignored.
  if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return;
  select(*list[static_cast<std::size_t>(index)]);
}

void BrowserWindowState::selectLastTab() {
  dismissTabRefusal();
  if (!tabs.get().empty()) select(*tabs.get().back());
}

// Cuts the previous tab's observation, then publishes the selected tab's address text, or null
// when nothing is selected, and follows its changes.
void BrowserWindowState::observeActiveTabURL() {
  activeTabURLCancellable_.disconnect();
  TabModel* selected = selectedTab();
  if (selected == nullptr) {
    options_.crashReporting->setCustomValue(nullptr, "active_tab_url");
    return;
  }
  options_.crashReporting->setCustomValue(selected->addressText.get(), "active_tab_url");
  activeTabURLCancellable_ = selected->addressText.observe([this](const std::string& text) {
    options_.crashReporting->setCustomValue(text, "active_tab_url");
  });
}

// Failures are only logged. A successful image reaches the saver later on the main loop, and only
// while the window state still exists and has a saver set.
void BrowserWindowState::takeScreenshot() {
  dismissTabRefusal();
  TabModel* selected = selectedTab();
  if (selected == nullptr) return;
  selected->webView().snapshot([weak = weak_from_this()](SnapshotResult result) {
    switch (result.status) {
      case SnapshotResult::Status::failed:
        TB_LOG_ERROR("Screenshot failed: " + result.description);
        return;
      case SnapshotResult::Status::noImage:
        TB_LOG_ERROR("Screenshot failed: no image");
        return;
      case SnapshotResult::Status::encodingFailed:
        TB_LOG_ERROR("Screenshot failed: could not encode PNG");
        return;
      case SnapshotResult::Status::ok:
        break;
    }
    core::mainLoop().post([weak, png = std::move(result.png)] {
      auto self = weak.lock();
      if (self && self->screenshotSaver_) self->screenshotSaver_(*self, png);
    });
  });
}

}  // namespace tamberlyne::browser
