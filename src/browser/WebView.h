#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/Url.h"

namespace tamberlyne::browser {

using PngBytes = std::vector<std::uint8_t>;

// The adapter numbers the navigations of one view; every load event names the navigation it belongs to.
struct NavigationId {
  std::uint64_t value = 0;
  bool operator==(const NavigationId&) const = default;
};

// What a failed load means for the tab's error page.
enum class NavigationFailureKind {
  offline, connectionLost, timedOut, hostNotFound, cannotConnect, proxyUnavailable, insecureConnection,
  invalidAddress, tooManyRedirects, unknown
};

// A failed or abandoned load, as the engine adapter reads its engine's error: what it means, in terms the tab decides
// from, and the engine's own domain and code, which are shown on the error page for support and never interpreted
// outside the adapter.
struct NavigationError {
  enum class Ending {
    failed,
    cancelled,   // by a newer load or a stop
    handedOver,  // a policy change interrupted it, or the media player took the load over
  };

  Ending ending = Ending::failed;
  NavigationFailureKind kind = NavigationFailureKind::unknown;
  // The peer could not be reached or found, or it closed or broke the connection. Every peer of a proxied tab is its
  // proxy (through the relay), so on such a tab this is a proxy failure.
  bool peerConnectionFailed = false;
  // The engine's HTTP layer gave up on the request, or the engine named no cause: after a long chain of redirects,
  // this is its verdict on a redirect loop.
  bool httpLayerGaveUp = false;
  std::string domain;
  std::int64_t code = 0;
  std::string description;
  std::optional<std::string> failingURLText;

  bool operator==(const NavigationError&) const = default;
};

// A request for a new window (a link with a target, window.open): where to, whether a target frame was named.
struct NavigationAction {
  std::optional<Url> url;
  bool hasTargetFrame = false;
  bool isUserGesture = false;
  bool operator==(const NavigationAction&) const = default;
};

enum class PolicyAnswer { allow, ignore };

// The main resource's response of the main frame, before it is shown. An HTTPS tunnel refused by the proxy arrives
// here as a response with the CONNECT status and no headers at all.
// A proxied tab's relay answers for its pool proxy when that refuses, dies or closes: such an answer carries the
// relay's Proxy-Status header.
struct MainResourceResponse {
  Url url;
  int statusCode = 0;
  std::size_t headerCount = 0;
  std::string proxyStatus;  // the Proxy-Status header, empty without one
};

struct AuthChallenge {
  bool isForProxy = false;
  bool isRetry = false;  // the engine asks again: the previous answer was refused
  std::string host;
  std::uint16_t port = 0;
};

// No credential is ever handed to the engine: a site's challenge goes on without one (its own page shows), a
// proxy's is cancelled (the relay authenticates to the pool proxy itself).
enum class AuthAnswer { defaultHandling, cancel };

enum class WebProcessTerminationReason { crashed, exceededMemoryLimit, terminatedByApi };

struct SnapshotResult {
  enum class Status { ok, failed, noImage, encodingFailed };
  Status status = Status::failed;
  PngBytes png;             // when ok
  std::string description;  // when failed
};

// What a web view reports, always on the main loop, and the decisions it asks for, answered synchronously (without
// a handler the engine's default applies).
struct WebViewCallbacks {
  // Reports. Load events of one navigation come in order: started, redirected*, committed, finished; or started,
  // redirected*, [committed,] failed. The adapter does not report the "finished" that follows a failure.
  std::function<void(NavigationId, std::optional<Url> urlAtStart)> onLoadStarted;
  std::function<void(NavigationId)> onLoadRedirected;
  std::function<void(NavigationId)> onLoadCommitted;
  std::function<void(NavigationId)> onLoadFinished;
  std::function<void(NavigationId, const NavigationError&)> onProvisionalLoadFailed;  // before commit
  std::function<void(NavigationId, const NavigationError&)> onLoadFailed;             // after commit
  std::function<void()> onTitleChanged;
  std::function<void()> onURLChanged;
  std::function<void(std::shared_ptr<const PngBytes>)> onFaviconChanged;  // fetched through the view's own session
  std::function<void(WebProcessTerminationReason)> onWebProcessTerminated;

  // Decisions.
  std::function<PolicyAnswer(const NavigationAction&)> onNewWindowAction;  // a target-less navigation
  std::function<void(const NavigationAction&)> onCreateWebViewRequest;     // the engine asks for a new view: never made
  std::function<PolicyAnswer(NavigationId, const MainResourceResponse&)> onMainResourceResponse;
  std::function<AuthAnswer(const AuthChallenge&)> onAuthenticationChallenge;
};

// One page view of one tab, over one website data store; made by a WebEngine. A tab owns its view; a burn makes a
// new view and drops the old one, whose callbacks then never fire again (the adapter disconnects in its destructor).
//
// The view only translates: the commands go to the engine, and the engine's reports come out through its
// callbacks. Every decision (new windows, proxy credentials, the load time-out,
// failure classification) is taken by the tab's TabNavigationDelegate.
class WebView {
 public:
  virtual ~WebView() = default;

  // Commands. `load` is a plain request: default cache policy, no headers, no body. The 60 s time-out of a load is
  // kept by the delegate, not the engine.
  virtual void load(const Url& url) = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual std::optional<Url> url() const = 0;            // none when the engine's address is empty or unparsable
  virtual std::optional<std::string> title() const = 0;  // none when the page has no title
  virtual void setMediaPlaybackSuspended(bool suspended) = 0;
  virtual double zoomLevel() const = 0;
  virtual void setZoomLevel(double level) = 0;
  virtual void snapshot(std::function<void(SnapshotResult)> completion) = 0;
  // Whether the window around the view shows the dark palette. The view is see-through, so the window's background
  // shows where a page paints none of its own; under the dark palette that would leave the web's default black text
  // on near-black, so there the view puts the web's default white canvas under the page it shows (a page's own
  // background still covers it). A view that shows no page (a new tab, about:blank) stays see-through.
  virtual void setShownInDarkPalette(bool dark) = 0;

  // What the view reports and asks goes to one listener at a time, handed over as a whole: a new set replaces every
  // callback at once, and an empty set silences the view.
  void setCallbacks(WebViewCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  const WebViewCallbacks& callbacks() const { return callbacks_; }

 private:
  WebViewCallbacks callbacks_;
};

}  // namespace tamberlyne::browser
