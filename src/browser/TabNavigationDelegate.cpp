#include "browser/TabNavigationDelegate.h"

#include "browser/TabModel.h"
#include "browser/TabNavigationFailure.h"
#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "core/Text.h"
#include "proxy/RelayRequest.h"

namespace tamberlyne::browser {

namespace {
std::optional<std::string> trimmedTitle(const WebView& view) {
  auto title = view.title();
  if (!title) return std::nullopt;
  auto trimmed = core::trimWhitespaceAndNewlines(*title);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}
}  // namespace

std::string describe(WKWebViewFault fault, const std::string& tabID, const std::string& urlText) {
  switch (fault) {
    case WKWebViewFault::webContentProcessTerminated:
      return "WKWebView WebContent process terminated for tab " + tabID + " at " + urlText;
  }
  return {};
}

TabNavigationFailure processTerminationFailure(std::optional<Url> failingURL) {
  // No failure kind names a dead page; the generic one says the page could not be shown.
  return {TabNavigationFailure::Kind::unknown, std::move(failingURL), std::string(kWKWebViewFaultDomain),
          static_cast<std::int64_t>(WKWebViewFault::webContentProcessTerminated)};
}

bool isInPlaceCheckoutURL(const Url& url) {
  if (!url.host()) return false;
  const std::string host = core::toLowerAscii(*url.host());
  const std::string domain(kInPlaceCheckoutDomain);
  const bool domainMatches =
      host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
  return domainMatches && core::toLowerAscii(url.path()).starts_with("/checkout");
}

bool isPageOpenableURL(const Url& url) {
  return url.scheme() == "http" || url.scheme() == "https" || url.absoluteString() == "about:blank";
}

TabNavigationDelegate::TabNavigationDelegate(TabModel& tab, OpenInNewTab onOpenInNewTab, NavigationTimings timings)
    : tab_(tab), onOpenInNewTab_(std::move(onOpenInNewTab)), timings_(timings) {}

TabNavigationDelegate::~TabNavigationDelegate() {
  cancelWatchdog();
  cancelLoadTimer();
}

void TabNavigationDelegate::attach(WebView& view) {
  ++generation_;
  cancelWatchdog();
  cancelLoadTimer();
  provisionalNavigation_.reset();
  provisionalURL_.reset();
  load_.reset();
  closedByUs_.reset();
  pageGone_ = false;
  // The old view may still report while it is torn down: nothing of it reaches the tab any more.
  if (view_ != nullptr && view_ != &view) view_->setCallbacks({});
  view_ = &view;
  view.setCallbacks({
      .onLoadStarted = [this](NavigationId id, std::optional<Url> url) { didStartProvisionalNavigation(id, url); },
      .onLoadRedirected = [this](NavigationId id) { didRedirect(id); },
      .onLoadCommitted = [this](NavigationId id) { didCommit(id); },
      .onLoadFinished = [this](NavigationId id) { didFinish(id); },
      .onProvisionalLoadFailed = [this](NavigationId id, const NavigationError& e) {
        didFailProvisionalNavigation(id, e);
      },
      .onLoadFailed = [this](NavigationId id, const NavigationError& e) { didFail(id, e); },
      .onTitleChanged = [this] { titleChanged(); },
      .onURLChanged = [this] { urlChanged(); },
      .onFaviconChanged = [this](std::shared_ptr<const PngBytes> icon) { faviconChanged(std::move(icon)); },
      .onWebProcessTerminated = [this](WebProcessTerminationReason) { webProcessTerminated(); },
      .onNewWindowAction = [this](const NavigationAction& a) { return decideNewWindowPolicy(a); },
      .onCreateWebViewRequest = [this](const NavigationAction& a) { handleCreateWebViewRequest(a); },
      .onMainResourceResponse = [this](NavigationId id, const MainResourceResponse& r) {
        return decideMainResourceResponse(id, r);
      },
      .onAuthenticationChallenge = [this](const AuthChallenge& c) { return handleAuthenticationChallenge(c); },
  });
}

void TabNavigationDelegate::post(std::function<void(TabNavigationDelegate&, TabModel&)> job) {
  core::mainLoop().post([weak = weak_from_this(), generation = generation_, job = std::move(job)] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    job(*self, self->tab_);
  });
}

bool TabNavigationDelegate::tabHasProxy() const { return tab_.authProxy.get().has_value(); }

TabNavigationDelegate::LoadRecord* TabNavigationDelegate::currentLoad(NavigationId navigation) {
  return load_ && load_->navigation == navigation ? &*load_ : nullptr;
}

void TabNavigationDelegate::endLoad(NavigationId navigation) {
  if (currentLoad(navigation) != nullptr) load_.reset();
}

std::optional<Url> TabNavigationDelegate::takeProvisionalURL(NavigationId navigation) {
  if (!provisionalNavigation_ || *provisionalNavigation_ != navigation) return std::nullopt;
  auto url = std::move(provisionalURL_);
  provisionalNavigation_.reset();
  provisionalURL_.reset();
  return url;
}

void TabNavigationDelegate::cancelWatchdog() {
  loadingTimeoutTask_.cancel();
  loadingTimeoutTask_ = {};
}

void TabNavigationDelegate::cancelLoadTimer() {
  loadTimer_.cancel();
  loadTimer_ = {};
}

void TabNavigationDelegate::didStartProvisionalNavigation(NavigationId navigation, std::optional<Url> urlAtStart) {
  ++loadEpoch_;
  pageGone_ = false;
  provisionalNavigation_ = navigation;
  provisionalURL_ = urlAtStart ? std::move(urlAtStart) : view_->url();
  LoadRecord record{navigation, {}, false};
  record.facts.tabHasProxy = tabHasProxy();
  record.facts.url = provisionalURL_;
  load_ = std::move(record);

  cancelLoadTimer();
  loadTimer_ = core::mainLoop().postAfter(timings_.requestTimeout, [weak = weak_from_this(), navigation] {
    auto self = weak.lock();
    if (!self) return;
    auto* load = self->currentLoad(navigation);
    if (load == nullptr || load->committed) return;
    self->failLoadOurselves(
        navigation, loadError(NavigationFailureKind::timedOut, kLoadTimedOut, "The request timed out",
                              load->facts.url ? std::optional(load->facts.url->absoluteString()) : std::nullopt));
  });

  post([](TabNavigationDelegate& self, TabModel& tab) {
    tab.isLoading.set(true);
    tab.updateNavigationState();
    self.cancelWatchdog();
    self.loadingTimeoutTask_ = core::mainLoop().postAfter(self.timings_.loadingTimeout, [weak = self.weak_from_this()] {
      if (auto delegate = weak.lock()) delegate->handleLoadingTimeout();
    });
  });
}

void TabNavigationDelegate::handleLoadingTimeout() {
  if (!tab_.isLoading.get()) return;
  TB_LOG_WARNING("Navigation timeout - resetting loading state for tab " + tab_.id().toString());
  tab_.isLoading.set(false);
}

void TabNavigationDelegate::didRedirect(NavigationId navigation) {
  auto* load = currentLoad(navigation);
  if (load == nullptr || isDropped(navigation)) return;
  // The engine stops a loop itself; should it not, the loop ends here.
  if (++load->facts.redirectCount > kMaxRedirects)
    failLoadOurselves(navigation, loadError(NavigationFailureKind::tooManyRedirects, kLoadTooManyRedirects,
                                            "Too many redirects", std::nullopt));
}

void TabNavigationDelegate::didCommit(NavigationId navigation) {
  if (isDropped(navigation)) return;
  takeProvisionalURL(navigation);
  if (auto* load = currentLoad(navigation)) load->committed = true;
  cancelLoadTimer();
  post([](TabNavigationDelegate& self, TabModel& tab) {
    tab.clearFailure();
    if (auto title = trimmedTitle(*self.view_)) tab.title.set(*title);
    if (auto url = self.view_->url()) tab.addressText.set(url->absoluteString());
  });
}

void TabNavigationDelegate::didFinish(NavigationId navigation) {
  if (isDropped(navigation)) return;
  endLoad(navigation);
  cancelWatchdog();
  cancelLoadTimer();
  post([](TabNavigationDelegate& self, TabModel& tab) {
    tab.isLoading.set(false);
    tab.updateNavigationState();
    if (auto url = self.view_->url()) tab.addressText.set(url->absoluteString());
    if (auto title = trimmedTitle(*self.view_)) tab.title.set(*title);
  });
}

void TabNavigationDelegate::failLoadOurselves(NavigationId navigation, NavigationError error) {
  handleProvisionalFailure(navigation, error);
  // Whatever the engine still reports about this load, the stop included, is dropped from here on.
  closedByUs_ = navigation;
  view_->stopLoading();
}

void TabNavigationDelegate::didFailProvisionalNavigation(NavigationId navigation, const NavigationError& error) {
  if (isDropped(navigation)) return;
  handleProvisionalFailure(navigation, error);
}

void TabNavigationDelegate::handleProvisionalFailure(NavigationId navigation, const NavigationError& error) {
  cancelWatchdog();
  cancelLoadTimer();
  auto url = takeProvisionalURL(navigation);
  LoadFailureFacts facts;
  facts.tabHasProxy = tabHasProxy();
  if (auto* load = currentLoad(navigation)) facts = load->facts;
  endLoad(navigation);
  if (auto failing = failingURLFromError(error)) facts.url = failing;
  if (needsProxyCheck(error, facts)) {
    // The tab keeps loading until the proxy has said whether it is still there. A newer load, a dead page or a new
    // view makes the answer moot.
    auto report = [weak = weak_from_this(), generation = generation_, epoch = loadEpoch_, error, facts,
                   url](bool answers) mutable {
      auto self = weak.lock();
      if (!self || self->generation_ != generation || self->loadEpoch_ != epoch) return;
      facts.proxyAnswered = answers;
      self->reportProvisionalFailure(refineNavigationError(error, facts), std::move(url));
    };
    tab_.dataStore()->checkProxyAnswers(std::move(report));
    return;
  }
  reportProvisionalFailure(refineNavigationError(error, facts), std::move(url));
}

void TabNavigationDelegate::reportProvisionalFailure(NavigationError refined, std::optional<Url> url) {
  post([refined = std::move(refined), url = std::move(url)](TabNavigationDelegate& self, TabModel& tab) {
    auto failure = TabNavigationFailure::make(refined, url);
    if (!failure) {
      tab.isLoading.set(false);
      tab.updateNavigationState();
      if (!tab.showsErrorPage())
        if (auto current = self.view_->url()) tab.addressText.set(current->absoluteString());
      return;
    }
    tab.presentFailure(*failure);
    TB_LOG_WARNING("Provisional navigation failed for tab " + tab.id().toString() + " (" + failure->domain + " " +
                   std::to_string(failure->code) + "): " + refined.description);
    core::CrashReportingManager::shared().logBreadcrumb(
        "webview_nav_failed: " + (failure->failingURL ? failure->failingURL->absoluteString() : std::string("?")) +
        " - " + failure->domain + " " + std::to_string(failure->code));
  });
}

void TabNavigationDelegate::didFail(NavigationId navigation, const NavigationError& error) {
  if (isDropped(navigation)) return;
  endLoad(navigation);
  cancelWatchdog();
  cancelLoadTimer();
  post([error](TabNavigationDelegate& self, TabModel& tab) {
    tab.isLoading.set(false);
    tab.updateNavigationState();
    TB_LOG_WARNING("Navigation failed for tab " + tab.id().toString() + ": " + error.description);
    if (isCancellationError(error)) return;
    auto url = self.view_->url();
    core::CrashReportingManager::shared().logBreadcrumb(
        "webview_nav_failed: " + (url ? url->absoluteString() : std::string("?")) + " - " + error.description);
  });
}

void TabNavigationDelegate::titleChanged() {
  post([](TabNavigationDelegate& self, TabModel& tab) {
    tab.title.set(trimmedTitle(*self.view_).value_or("New Tab"));
  });
}

void TabNavigationDelegate::urlChanged() {
  post([](TabNavigationDelegate& self, TabModel& tab) {
    auto url = self.view_->url();
    if (!tab.showsErrorPage() && url) tab.addressText.set(url->absoluteString());
    if (!tab.hasNavigatedAwayFromInitialBlank.get() && url && url->absoluteString() != "about:blank")
      tab.hasNavigatedAwayFromInitialBlank.set(true);
  });
}

void TabNavigationDelegate::faviconChanged(std::shared_ptr<const PngBytes> icon) {
  // A page without an icon keeps the previous one: an empty report changes nothing.
  if (!icon || icon->empty()) return;
  post([icon = std::move(icon)](TabNavigationDelegate&, TabModel& tab) { tab.favicon.set(icon); });
}

void TabNavigationDelegate::webProcessTerminated() {
  // The page is gone with its process: the load in progress is over, and whatever the engine still reports about it
  // (a late failure, a finish) is dropped. Nothing is reloaded by itself; the error page's Try Again does that.
  cancelWatchdog();
  cancelLoadTimer();
  std::optional<Url> loadingURL = load_ ? load_->facts.url : std::nullopt;
  ++loadEpoch_;
  pageGone_ = true;
  provisionalNavigation_.reset();
  provisionalURL_.reset();
  load_.reset();
  post([loadingURL = std::move(loadingURL)](TabNavigationDelegate& self, TabModel& tab) {
    auto url = self.view_->url();
    const std::string text = url ? url->absoluteString() : tab.addressText.get();
    const std::string id = tab.id().toString();
    TB_LOG_ERROR("WebContent process terminated for tab " + id + " at " + text);
    core::CrashReportingManager::shared().recordNonFatal(
        {std::string(kWKWebViewFaultDomain), static_cast<std::int64_t>(WKWebViewFault::webContentProcessTerminated),
         describe(WKWebViewFault::webContentProcessTerminated, id, text), nlohmann::ordered_json::object()});
    // An error page already shown over an idle tab stays: its Try Again already loads its own address.
    if (tab.showsErrorPage() && !loadingURL) return;
    tab.presentFailure(processTerminationFailure(loadingURL ? loadingURL : url ? url : Url::parse(text)));
  });
}

AuthAnswer TabNavigationDelegate::handleAuthenticationChallenge(const AuthChallenge& challenge) {
  if (!challenge.isForProxy || !tabHasProxy()) return AuthAnswer::defaultHandling;
  // The relay answers every pool-proxy challenge itself and passes none on, so one that reaches the engine means
  // the proxy path refused this load: it ends as a proxy failure, and the engine never gets the credentials. A
  // challenge while no load is in progress marks nothing: a refusal never carries over to the next load.
  if (load_) load_->facts.proxyCredentialsRefused = true;
  TB_LOG_WARNING("Proxy challenge refused for tab " + tab_.id().toString());
  return AuthAnswer::cancel;
}

void TabNavigationDelegate::willStartLoad() {
  ++loadEpoch_;
  cancelLoadTimer();
  load_.reset();
}

PolicyAnswer TabNavigationDelegate::decideMainResourceResponse(NavigationId navigation,
                                                               const MainResourceResponse& response) {
  if (!tabHasProxy()) return PolicyAnswer::allow;
  // A refused HTTPS tunnel reaches the engine as a headerless response carrying the proxy's status; a plain request
  // the relay could not carry comes back as the relay's own answer.
  const bool refusedTunnel = response.url.scheme() == "https" && response.statusCode >= 400 && response.headerCount == 0;
  const bool relayAnswer = response.proxyStatus.starts_with(std::string(proxy::kRelayProxyStatusName) + ";");
  if (!refusedTunnel && !relayAnswer) return PolicyAnswer::allow;
  if (auto* load = currentLoad(navigation)) load->facts.proxyRefusalStatus = response.statusCode;
  return PolicyAnswer::ignore;
}

PolicyAnswer TabNavigationDelegate::decideNewWindowPolicy(const NavigationAction& action) {
  if (action.hasTargetFrame || !action.url) return PolicyAnswer::allow;
  if (isInPlaceCheckoutURL(*action.url)) {
    post([url = *action.url](TabNavigationDelegate& self, TabModel&) { self.view_->load(url); });
    return PolicyAnswer::ignore;
  }
  if (onOpenInNewTab_) {
    openFromPage(*action.url);
    return PolicyAnswer::ignore;
  }
  return PolicyAnswer::allow;
}

void TabNavigationDelegate::handleCreateWebViewRequest(const NavigationAction& action) {
  if (action.hasTargetFrame || !action.url) return;
  if (isInPlaceCheckoutURL(*action.url)) {
    post([url = *action.url](TabNavigationDelegate& self, TabModel&) { self.view_->load(url); });
    return;
  }
  if (onOpenInNewTab_) openFromPage(*action.url);
}

void TabNavigationDelegate::openFromPage(const Url& url) {
  if (!isPageOpenableURL(url)) {
    TB_LOG_WARNING("Page-requested window refused: scheme " + url.scheme() + " is not opened from pages");
    return;
  }
  // The new tab is made after the engine's callback has returned, never inside it.
  post([url, callback = onOpenInNewTab_](TabNavigationDelegate&, TabModel&) { callback(url); });
}

}  // namespace tamberlyne::browser
