#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "browser/LoadFailureFacts.h"
#include "browser/NavigationTimings.h"
#include "browser/TabNavigationFailure.h"
#include "browser/Url.h"
#include "browser/WebView.h"
#include "core/MainLoop.h"

namespace tamberlyne::browser {

class TabModel;

// The faults this delegate records as non-fatal reports.
enum class WKWebViewFault { webContentProcessTerminated };
inline constexpr std::string_view kWKWebViewFaultDomain = "WKWebViewFault";

// Turns what a tab's web view reports into the tab's published state, and takes the decisions the engine asks for:
// new windows (checkout pages in place, else a new tab, http/https/about:blank only), proxy challenges (never
// answered: the relay authenticates to the pool proxy, so a challenge means the proxy path refused the load), the
// 30 s loading watchdog, the load time-out, and failure classification for the error page.
//
// Owned by its tab, which outlives it; reports become main-loop jobs that find the delegate gone, or the view
// replaced since, and then do nothing.
class TabNavigationDelegate : public std::enable_shared_from_this<TabNavigationDelegate> {
 public:
  using OpenInNewTab = std::function<void(const Url&)>;

  TabNavigationDelegate(TabModel& tab, OpenInNewTab onOpenInNewTab, NavigationTimings timings = {});
  ~TabNavigationDelegate();
  TabNavigationDelegate(const TabNavigationDelegate&) = delete;
  TabNavigationDelegate& operator=(const TabNavigationDelegate&) = delete;

  // Listens to `view` from now on and forgets everything about the previous view's navigation.
  void attach(WebView& view);

  void setOnOpenInNewTab(OpenInNewTab callback) { onOpenInNewTab_ = std::move(callback); }
  const OpenInNewTab& onOpenInNewTab() const { return onOpenInNewTab_; }

  // The decisions, answered synchronously.
  AuthAnswer handleAuthenticationChallenge(const AuthChallenge& challenge);
  PolicyAnswer decideNewWindowPolicy(const NavigationAction& action);
  void handleCreateWebViewRequest(const NavigationAction& action);
  PolicyAnswer decideMainResourceResponse(NavigationId navigation, const MainResourceResponse& response);

  // The tab asked its view for a new load (address, reload, back, forward): the load in progress is over for us,
  // and its time-out can no longer stop the view, which is busy with the new one.
  void willStartLoad();

 private:
  struct LoadRecord {
    NavigationId navigation;
    LoadFailureFacts facts;
    bool committed = false;
  };

  void didStartProvisionalNavigation(NavigationId navigation, std::optional<Url> urlAtStart);
  void didRedirect(NavigationId navigation);
  void didCommit(NavigationId navigation);
  void didFinish(NavigationId navigation);
  void didFailProvisionalNavigation(NavigationId navigation, const NavigationError& error);
  void handleProvisionalFailure(NavigationId navigation, const NavigationError& error);
  void reportProvisionalFailure(NavigationError refined, std::optional<Url> url);
  void didFail(NavigationId navigation, const NavigationError& error);
  void titleChanged();
  void urlChanged();
  void faviconChanged(std::shared_ptr<const PngBytes> icon);
  void webProcessTerminated();

  // Queues a job for the current view generation; it does nothing when the delegate is gone or the view replaced.
  void post(std::function<void(TabNavigationDelegate&, TabModel&)> job);
  std::optional<Url> takeProvisionalURL(NavigationId navigation);
  void cancelWatchdog();
  void cancelLoadTimer();
  void handleLoadingTimeout();
  // Ends the load as failed on our own account (time-out, redirect loop); the engine's later reports of it are
  // dropped.
  void failLoadOurselves(NavigationId navigation, NavigationError error);
  // Reports of a load we ended ourselves, or of any load of a dead web process, change nothing.
  bool isDropped(NavigationId navigation) const {
    return pageGone_ || (closedByUs_ && *closedByUs_ == navigation);
  }
  LoadRecord* currentLoad(NavigationId navigation);
  // The load is over: later challenges belong to the next one.
  void endLoad(NavigationId navigation);
  void openFromPage(const Url& url);
  bool tabHasProxy() const;

  TabModel& tab_;
  OpenInNewTab onOpenInNewTab_;
  NavigationTimings timings_;
  WebView* view_ = nullptr;
  std::uint64_t generation_ = 0;
  std::optional<NavigationId> provisionalNavigation_;
  std::optional<Url> provisionalURL_;
  std::optional<LoadRecord> load_;  // the load in progress
  std::optional<NavigationId> closedByUs_;
  bool pageGone_ = false;  // the web process died: nothing is heard of its loads until a new one starts
  std::uint64_t loadEpoch_ = 0;  // moves on whenever a load starts or the page dies
  core::TimerHandle loadingTimeoutTask_;
  core::TimerHandle loadTimer_;
};

// "WKWebView WebContent process terminated for tab <id> at <url text>"
std::string describe(WKWebViewFault fault, const std::string& tabID, const std::string& urlText);

// What the tab shows when its web process died: the page at `failingURL` could not be shown (Try Again loads it in a
// new process).
TabNavigationFailure processTerminationFailure(std::optional<Url> failingURL);

// The in-place checkout rule: the ticketing site's domain or a subdomain, and a path beginning with "/checkout"
// (letter case ignored).
inline constexpr std::string_view kInPlaceCheckoutDomain = "ticketmaster.com";
bool isInPlaceCheckoutURL(const Url& url);

// Pages may open new windows only for http, https and exactly "about:blank".
bool isPageOpenableURL(const Url& url);

}  // namespace tamberlyne::browser
