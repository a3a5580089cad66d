/*
 * Implements the fake engine's store and view factories and the view's event helpers. A
 * process-wide list holds every engine that has made a view. A view being destroyed writes null
 * over its own pointer in each listed engine's views, so a test reading that list never touches a
 * freed view. An engine joins the list on its first makeWebView and leaves it in its destructor.
 * Each event helper fires its callback only when one is set, and uses the latest started
 * navigation unless given an id.
 */
#include "FakeWebEngine.h"

#include <algorithm>

namespace tamberlyne::testing {

namespace {
// A function-local static, so the list exists on first use whatever the static initialisation
// order; it holds raw pointers, which stay valid because each engine erases itself when destroyed.
std::vector<FakeWebEngine*>& engines() {
  static std::vector<FakeWebEngine*> all;
  return all;
}
}  // namespace

FakeWebView::FakeWebView(std::shared_ptr<browser::WebsiteDataStore> store, browser::WebViewOptions options)
    : store(std::move(store)), options(std::move(options)) {}

FakeWebView::~FakeWebView() {
  // Lets a test see that a view it no longer owns has been destroyed.
  if (destroyedFlag != nullptr) *destroyedFlag = true;
  // Replaces rather than erases, so indices stay put: views [a, b] becomes [a, null] after b dies,
  // and lastView then returns null.
  for (FakeWebEngine* engine : engines())
    std::replace(engine->views.begin(), engine->views.end(), this, static_cast<FakeWebView*>(nullptr));
}

browser::NavigationId FakeWebView::start(std::optional<std::string> urlAtStart) {
  // lastNavigation starts at 0, so the first start yields id 1, the next 2.
  lastNavigation = browser::NavigationId{lastNavigation.value + 1};
  std::optional<browser::Url> url;
  // An unparseable string reaches onLoadStarted as an empty url.
  if (urlAtStart) url = browser::Url::parse(*urlAtStart);
  if (callbacks().onLoadStarted) callbacks().onLoadStarted(lastNavigation, url);
  return lastNavigation;
}

void FakeWebView::commit(std::optional<browser::NavigationId> id) {
  if (callbacks().onLoadCommitted) callbacks().onLoadCommitted(pick(id));
}

void FakeWebView::finish(std::optional<browser::NavigationId> id) {
  if (callbacks().onLoadFinished) callbacks().onLoadFinished(pick(id));
}

void FakeWebView::failProvisional(const browser::NavigationError& error, std::optional<browser::NavigationId> id) {
  if (callbacks().onProvisionalLoadFailed) callbacks().onProvisionalLoadFailed(pick(id), error);
}

void FakeWebView::failAfterCommit(const browser::NavigationError& error, std::optional<browser::NavigationId> id) {
  if (callbacks().onLoadFailed) callbacks().onLoadFailed(pick(id), error);
}

void FakeWebView::redirect(std::optional<browser::NavigationId> id) {
  if (callbacks().onLoadRedirected) callbacks().onLoadRedirected(pick(id));
}

void FakeWebView::setURL(const std::optional<std::string>& text) {
  // A missing text clears the URL; the change is reported even when the value is the same.
  currentURL = text ? browser::Url::parse(*text) : std::nullopt;
  if (callbacks().onURLChanged) callbacks().onURLChanged();
}

void FakeWebView::setTitle(const std::optional<std::string>& text) {
  currentTitle = text;
  if (callbacks().onTitleChanged) callbacks().onTitleChanged();
}

FakeWebEngine::~FakeWebEngine() { std::erase(engines(), this); }

std::shared_ptr<browser::WebsiteDataStore> FakeWebEngine::makeWebsiteDataStore(
    const core::Uuid& identifier, const std::optional<proxy::AuthProxy>& proxy) {
  // Recorded before the failure check, so failed attempts appear too.
  storeRequests.push_back({identifier, browser::proxyEndpointOf(proxy)});
  // Only proxied requests can fail; a store without a proxy is always made.
  if (proxy && proxyPathsFail) return nullptr;
  return std::make_shared<FakeWebsiteDataStore>(identifier, browser::proxyEndpointOf(proxy));
}

std::unique_ptr<browser::WebView> FakeWebEngine::makeWebView(std::shared_ptr<browser::WebsiteDataStore> store,
                                                             const browser::WebViewOptions& options) {
  // Registration happens only here, and the find check keeps an engine from being listed twice.
  if (std::find(engines().begin(), engines().end(), this) == engines().end()) engines().push_back(this);
  auto view = std::make_unique<FakeWebView>(std::move(store), options);
  // The caller owns the view; the engine keeps only a raw pointer, which the view's destructor
  // nulls.
  views.push_back(view.get());
  return view;
}

}  // namespace tamberlyne::testing
