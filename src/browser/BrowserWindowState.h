#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/NavigationTimings.h"
#include "browser/SessionIsolationMode.h"
#include "browser/SessionManager.h"
#include "browser/TabModel.h"
#include "browser/Url.h"
#include "browser/WebEngine.h"
#include "core/AnalyticsClient.h"
#include "core/AnalyticsEvent.h"
#include "core/CrashReportingManager.h"
#include "core/Published.h"
#include "core/ScopedConnection.h"
#include "core/Uuid.h"
#include "proxy/ProxyPoolService.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::browser {

// The faults the window state records as non-fatal reports; the operation then changes nothing.
enum class BrowserWindowStateFault {
  tabNotFoundOnClose,
  tabNotFoundOnBurn,
  proxyPoolExhaustedForProxiedTab,
  proxyPoolExhaustedOnAdd,
};
std::string describe(BrowserWindowStateFault fault, const std::optional<core::Uuid>& tabID = std::nullopt);

// The model of one browser window: its tabs in strip order, the selection, the recently closed addresses and the
// window's proxy pool. Every tab operation goes through here.
//
// Ownership: the window's root view owns this state (through a shared pointer; the active browser state provider
// may hold it too); the state owns its tabs and its proxy pool and borrows the application's SessionManager and web
// engine, which outlive every window. A tab's new-tab handler refers back to the state weakly.
//
// A proxied window never browses without its proxy: when the pool has no proxy for a new tab, the tab does not
// open and `tabRefusalReason` says why. So does every other refusal the user should see: a tab that finds no free
// session, a burn without a new proxy, a duplicate that opens fewer copies than asked. The reason stays until the
// next action in the window (any operation here, a change of selection, or `dismissTabRefusal`).
class BrowserWindowState : public std::enable_shared_from_this<BrowserWindowState> {
 public:
  struct Options {
    proxy::ProxyType proxyType = proxy::ProxyType::local();
    std::optional<std::string> userAgent;
    SessionIsolationMode isolationMode = SessionIsolationMode::perTab;
    Url initialURL;
    std::int64_t maxBrowserTabs = 20;
    NavigationTimings timings;
    // Where the window reports its crash-report keys, faults and tab events; both required. The program hands in
    // the process's services, a test its own.
    core::CrashReportingManager* crashReporting = nullptr;
    core::AnalyticsClient* analytics = nullptr;
  };

  // Throws std::invalid_argument when the options name no crash reporting or analytics.
  static std::shared_ptr<BrowserWindowState> create(WebEngine& engine, SessionManager& sessionManager,
                                                    proxy::ProxyPoolService proxyPool, Options options);
  BrowserWindowState(WebEngine& engine, SessionManager& sessionManager, proxy::ProxyPoolService proxyPool,
                     Options options);
  // Gives back the slots and proxies of the tabs still open.
  ~BrowserWindowState();
  BrowserWindowState(const BrowserWindowState&) = delete;
  BrowserWindowState& operator=(const BrowserWindowState&) = delete;

  using Tabs = std::vector<std::shared_ptr<TabModel>>;
  core::Published<Tabs> tabs;
  core::Published<std::optional<core::Uuid>> selectedTabID;
  core::Published<std::vector<Url>> closedTabsStack;  // oldest first
  core::Published<std::optional<core::Uuid>> focusAddressBarToken;
  // Why the window's last action did less than asked, in words for the user; none once another action starts.
  core::Published<std::optional<std::string>> tabRefusalReason;

  static constexpr const char* kNoProxyForTab = "No proxy is available for a new tab, so it was not opened.";
  static constexpr const char* kNoSessionForTab = "No more tabs can open: every session is in use.";
  static constexpr const char* kNoProxyForBurn = "Burn failed: no proxies available";

  static constexpr std::size_t kClosedTabsStackCap = 10;

  // The new tab, or null when none could open (no free session slot, or no proxy for a proxied window).
  TabModel* addTab(const std::optional<Url>& url = std::nullopt);
  void closeTab(const core::Uuid& tabID);
  void requestCloseTab(const core::Uuid& tabID);
  void reopenLastClosedTab();
  // The number of copies that opened.
  std::int64_t duplicateActiveTab(std::int64_t count);
  void reloadAllTabs();
  void burnProxyAndReload(const core::Uuid& tabID);
  void selectNextTab();
  void selectPreviousTab();
  void selectTab(std::int64_t index);
  void selectLastTab();
  TabModel* selectedTab() const;
  TabModel* tab(const core::Uuid& tabID) const;
  // The user acted in the window (a tab's own command, a toolbar button): an earlier refusal is no longer news.
  void dismissTabRefusal();

  // Snapshots the selected tab and hands the PNG to the screenshot saver on a later main-loop turn.
  void takeScreenshot();
  using ScreenshotSaver = std::function<void(BrowserWindowState&, const PngBytes&)>;
  void setScreenshotSaver(ScreenshotSaver saver) { screenshotSaver_ = std::move(saver); }

  const proxy::ProxyType& proxyType() const { return options_.proxyType; }
  SessionIsolationMode isolationMode() const { return options_.isolationMode; }
  const std::optional<std::string>& userAgent() const { return options_.userAgent; }
  const Url& initialURL() const { return options_.initialURL; }
  std::int64_t maxBrowserTabs() const { return options_.maxBrowserTabs; }
  SessionManager& sessionManager() { return sessionManager_; }
  const proxy::ProxyPoolService& proxyPool() const { return proxyPool_; }

 private:
  std::shared_ptr<WebsiteDataStore> makeWebsiteDataStore(const std::optional<proxy::AuthProxy>& proxy);
  const std::optional<proxy::AuthProxy>& perWindowProxy();
  const std::shared_ptr<WebsiteDataStore>& perWindowDataStore();
  void pushClosedTabURL(const Url& url);
  void observeActiveTabURL();
  TabModel* openTab(const std::optional<Url>& url);
  void refuseTab(std::int64_t slot);
  void refuse(std::string reason) { tabRefusalReason.set(std::move(reason)); }
  void recordFault(BrowserWindowStateFault fault, const std::optional<core::Uuid>& tabID = std::nullopt);
  void logEvent(const core::AnalyticsEvent& event);
  void select(const TabModel& tab) { selectedTabID.set(tab.id()); }
  std::optional<std::size_t> selectedIndex() const;

  WebEngine& engine_;
  SessionManager& sessionManager_;
  proxy::ProxyPoolService proxyPool_;
  Options options_;
  bool perWindowProxyComputed_ = false;
  std::optional<proxy::AuthProxy> perWindowProxy_;
  std::shared_ptr<WebsiteDataStore> perWindowDataStore_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection activeTabURLCancellable_;
  ScreenshotSaver screenshotSaver_;
};

// "Tamberlyne-<whole seconds since 1970>.png"
std::string screenshotFileName(std::chrono::system_clock::time_point now);
// The file a screenshot is saved as when the user names it: a name that does not end in ".png" (in any letter case)
// gets ".png" after it, another extension included ("shot.jpg" becomes "shot.jpg.png").
std::filesystem::path withPngExtension(const std::filesystem::path& chosen);

}  // namespace tamberlyne::browser
