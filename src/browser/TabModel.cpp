#include "browser/TabModel.h"

#include "browser/AddressInputResolver.h"
#include "browser/TabNavigationDelegate.h"
#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::browser {

TabModel::TabModel(WebEngine& engine, std::int64_t sessionSlot, const Url& url,
                   std::shared_ptr<WebsiteDataStore> store, proxy::ProxyType proxyType,
                   std::optional<proxy::AuthProxy> authProxyValue, std::optional<std::string> userAgent,
                   OpenInNewTab onOpenInNewTab, NavigationTimings timings)
    : authProxy(std::move(authProxyValue)),
      hasNavigatedAwayFromInitialBlank(url.absoluteString() != "about:blank"),
      addressText(url.absoluteString()),
      webViewID(core::Uuid::random()),
      engine_(engine),
      sessionSlot_(sessionSlot),
      proxyType_(std::move(proxyType)) {
  webView_ = makeWebView(std::move(store), userAgent);
  navigationDelegate_ = std::make_shared<TabNavigationDelegate>(*this, std::move(onOpenInNewTab), timings);
  navigationDelegate_->attach(*webView_);
  if (url.absoluteString() != "about:blank") webView_->load(url);
}

TabModel::~TabModel() {
  // The view goes first so that nothing it reports can reach a half-destroyed delegate.
  webView_.reset();
}

std::unique_ptr<WebView> TabModel::makeWebView(std::shared_ptr<WebsiteDataStore> store,
                                               const std::optional<std::string>& userAgent) {
  dataStore_ = store;
  return engine_.makeWebView(std::move(store), WebViewOptions{userAgent});
}

std::optional<Url> TabModel::takePendingURL() {
  auto url = std::move(pendingURL_);
  pendingURL_.reset();
  return url;
}

void TabModel::load(const Url& url) {
  addressText.set(url.absoluteString());
  navigationDelegate_->willStartLoad();
  webView_->load(url);
}

void TabModel::reload() {
  const auto& failure = navigationFailure.get();
  if (failure && failure->failingURL) {
    const Url url = *failure->failingURL;
    load(url);
    return;
  }
  navigationDelegate_->willStartLoad();
  webView_->reload();
}

void TabModel::goBack() {
  if (showsErrorPage() && webView_->url()) {
    dismissErrorPage();
    return;
  }
  navigationDelegate_->willStartLoad();
  webView_->goBack();
}

void TabModel::goForward() {
  if (showsErrorPage()) return;
  navigationDelegate_->willStartLoad();
  webView_->goForward();
}

std::optional<Url> TabModel::takeLoadOnShow() {
  if (auto pending = takePendingURL()) return pending;
  const std::string text = core::trimWhitespaceAndNewlines(addressText.get());
  if (text.empty() || text == "about:blank" || webView_->url().has_value()) return std::nullopt;
  return resolveAddressInput(text);
}

void TabModel::runDeferredLoad(const core::Uuid& forWebView, const Url& url) {
  if (webViewID.get() != forWebView) return;  // the view it was meant for is gone (a burn came first)
  navigationDelegate_->willStartLoad();
  webView_->load(url);
}

void TabModel::updateNavigationState() {
  if (showsErrorPage()) {
    canGoBack.set(webView_->canGoBack() || webView_->url().has_value());
    canGoForward.set(false);
  } else {
    canGoBack.set(webView_->canGoBack());
    canGoForward.set(webView_->canGoForward());
  }
}

void TabModel::presentFailure(const TabNavigationFailure& failure) {
  navigationFailure.set(failure);
  isLoading.set(false);
  hasNavigatedAwayFromInitialBlank.set(true);
  if (failure.failingURL) addressText.set(failure.failingURL->absoluteString());
  webView_->setMediaPlaybackSuspended(true);
  updateNavigationState();
}

void TabModel::clearFailure() {
  if (!showsErrorPage()) return;
  navigationFailure.set(std::nullopt);
  webView_->setMediaPlaybackSuspended(false);
  updateNavigationState();
}

void TabModel::dismissErrorPage() {
  webView_->stopLoading();
  clearFailure();
  if (auto url = webView_->url()) addressText.set(url->absoluteString());
}

void TabModel::replaceWebView(std::shared_ptr<WebsiteDataStore> store, const Url& url,
                              std::optional<std::string> userAgent) {
  auto newView = makeWebView(std::move(store), userAgent);
  navigationDelegate_->attach(*newView);
  webView_ = std::move(newView);  // the old view is destroyed here; it reports nothing more
  canGoBack.set(false);
  canGoForward.set(false);
  favicon.set(nullptr);
  isLoading.set(false);
  addressText.set(url.absoluteString());
  pendingURL_ = url;
  webViewID.set(core::Uuid::random());
  TB_LOG_INFO("TabModel web view replaced - Tab ID: " + id_.toString() + ", URL: " + url.absoluteString());
}

std::optional<Url> TabModel::currentURL() const {
  if (const auto& failure = navigationFailure.get(); failure && failure->failingURL) return failure->failingURL;
  if (auto url = webView_->url()) return url;
  return Url::parse(addressText.get());
}

std::string TabModel::displayTitle() const {
  if (const auto& failure = navigationFailure.get(); failure && failure->failingURL && failure->failingURL->host())
    return *failure->failingURL->host();
  return title.get();
}

std::shared_ptr<const PngBytes> TabModel::displayFavicon() const {
  if (showsErrorPage()) return nullptr;
  return favicon.get();
}

}  // namespace tamberlyne::browser
