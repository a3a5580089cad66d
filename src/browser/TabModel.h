#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/NavigationTimings.h"
#include "browser/TabNavigationFailure.h"
#include "browser/Url.h"
#include "browser/WebEngine.h"
#include "browser/WebView.h"
#include "core/Published.h"
#include "core/Uuid.h"
#include "proxy/AuthProxy.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::browser {

class TabNavigationDelegate;

// One browser tab: its page state, published for the views, and the tab-level commands.
//
// Ownership: the window's BrowserWindowState owns its tabs. A tab owns its web view (a new one per burn; the old one
// is destroyed at once, which ends its web process and, with its last view, its ephemeral data store) and its
// navigation delegate. The tab holds its proxy (`authProxy`) for the delegate to answer proxy challenges with;
// its session slot is lent by the SessionManager and given back by the window state when the tab closes.
class TabModel {
 public:
  using OpenInNewTab = std::function<void(const Url&)>;

  // Makes the first web view on `store` and, unless the address is exactly "about:blank", loads it at once.
  TabModel(WebEngine& engine, std::int64_t sessionSlot, const Url& url, std::shared_ptr<WebsiteDataStore> store,
           proxy::ProxyType proxyType, std::optional<proxy::AuthProxy> authProxy,
           std::optional<std::string> userAgent, OpenInNewTab onOpenInNewTab, NavigationTimings timings = {});
  ~TabModel();
  TabModel(const TabModel&) = delete;
  TabModel& operator=(const TabModel&) = delete;

  const core::Uuid& id() const { return id_; }
  std::int64_t sessionSlot() const { return sessionSlot_; }
  const proxy::ProxyType& proxyType() const { return proxyType_; }
  WebView& webView() { return *webView_; }
  const WebView& webView() const { return *webView_; }
  const std::shared_ptr<WebsiteDataStore>& dataStore() const { return dataStore_; }
  TabNavigationDelegate& navigationDelegate() { return *navigationDelegate_; }

  core::Published<std::optional<proxy::AuthProxy>> authProxy;
  core::Published<bool> hasNavigatedAwayFromInitialBlank{false};
  core::Published<std::string> title{"New Tab"};
  core::Published<std::string> addressText;
  core::Published<std::shared_ptr<const PngBytes>> favicon;
  core::Published<bool> canGoBack{false};
  core::Published<bool> canGoForward{false};
  core::Published<bool> isLoading{false};
  core::Published<std::optional<TabNavigationFailure>> navigationFailure;
  core::Published<core::Uuid> webViewID;  // changes exactly when the web view is replaced

  // The address a replaced web view still has to load; its host takes it once (it is cleared on taking).
  const std::optional<Url>& pendingURL() const { return pendingURL_; }
  std::optional<Url> takePendingURL();

  // The load a tab still owes its web view when it is shown (selected, or its web view replaced while selected):
  // the address a burn left pending (taken once), else the address text while the web view has never shown a page
  // (a tab opened in the background loads only when first shown). None when there is nothing to load.
  std::optional<Url> takeLoadOnShow();
  // Runs a load decided by `takeLoadOnShow`, unless the tab's web view has been replaced since.
  void runDeferredLoad(const core::Uuid& forWebView, const Url& url);

  void load(const Url& url);
  void reload();
  void goBack();
  void goForward();
  void presentFailure(const TabNavigationFailure& failure);
  void clearFailure();
  void dismissErrorPage();
  void updateNavigationState();
  // A new web view on `store` (after a burn); nothing is loaded until its host takes the pending URL.
  void replaceWebView(std::shared_ptr<WebsiteDataStore> store, const Url& url, std::optional<std::string> userAgent);

  // The failing URL of a shown error page, else the web view's URL, else the parsed address text.
  std::optional<Url> currentURL() const;
  std::string displayTitle() const;
  std::shared_ptr<const PngBytes> displayFavicon() const;
  bool showsErrorPage() const { return navigationFailure.get().has_value(); }

 private:
  std::unique_ptr<WebView> makeWebView(std::shared_ptr<WebsiteDataStore> store,
                                       const std::optional<std::string>& userAgent);

  WebEngine& engine_;
  core::Uuid id_ = core::Uuid::random();
  std::int64_t sessionSlot_;
  proxy::ProxyType proxyType_;
  std::optional<Url> pendingURL_;
  std::shared_ptr<WebsiteDataStore> dataStore_;
  // Declared before the view so that the view, and with it every callback into the delegate, goes first.
  std::shared_ptr<TabNavigationDelegate> navigationDelegate_;
  std::unique_ptr<WebView> webView_;
};

}  // namespace tamberlyne::browser
