#pragma once
// A fake engine whose stores and views record what they are asked and let a test fire the engine's reports.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/WebEngine.h"
#include "browser/WebView.h"

namespace tamberlyne::testing {

class FakeWebsiteDataStore final : public browser::WebsiteDataStore {
 public:
  FakeWebsiteDataStore(core::Uuid identifier, std::optional<browser::ProxyEndpoint> proxy)
      : identifier_(identifier), proxy_(std::move(proxy)) {}
  const core::Uuid& identifier() const override { return identifier_; }
  const std::optional<browser::ProxyEndpoint>& proxy() const override { return proxy_; }
  // Checks wait here until the test answers them.
  void checkProxyAnswers(std::function<void(bool answers)> done) override { proxyChecks.push_back(std::move(done)); }

  std::vector<std::function<void(bool)>> proxyChecks;

 private:
  core::Uuid identifier_;
  std::optional<browser::ProxyEndpoint> proxy_;
};

class FakeWebView final : public browser::WebView {
 public:
  FakeWebView(std::shared_ptr<browser::WebsiteDataStore> store, browser::WebViewOptions options);
  ~FakeWebView() override;

  void load(const browser::Url& url) override { loads.push_back(url); }
  void reload() override { ++reloadCount; }
  void stopLoading() override { ++stopCount; }
  void goBack() override { ++backCount; }
  void goForward() override { ++forwardCount; }
  bool canGoBack() const override { return canGoBackValue; }
  bool canGoForward() const override { return canGoForwardValue; }
  std::optional<browser::Url> url() const override { return currentURL; }
  std::optional<std::string> title() const override { return currentTitle; }
  void setMediaPlaybackSuspended(bool suspended) override { mediaCalls.push_back(suspended); }
  double zoomLevel() const override { return zoom; }
  void setZoomLevel(double level) override { zoom = level; }
  void snapshot(std::function<void(browser::SnapshotResult)> completion) override {
    snapshotCompletions.push_back(std::move(completion));
  }
  void setShownInDarkPalette(bool dark) override { inDarkPalette = dark; }

  // Event helpers: start a navigation (a new id each time) and follow it through its life.
  browser::NavigationId start(std::optional<std::string> urlAtStart = std::nullopt);
  void commit(std::optional<browser::NavigationId> id = std::nullopt);
  void finish(std::optional<browser::NavigationId> id = std::nullopt);
  void failProvisional(const browser::NavigationError& error, std::optional<browser::NavigationId> id = std::nullopt);
  void failAfterCommit(const browser::NavigationError& error, std::optional<browser::NavigationId> id = std::nullopt);
  void redirect(std::optional<browser::NavigationId> id = std::nullopt);
  void setURL(const std::optional<std::string>& text);  // and report the change
  void setTitle(const std::optional<std::string>& text);  // and report the change

  std::shared_ptr<browser::WebsiteDataStore> store;
  browser::WebViewOptions options;
  std::vector<browser::Url> loads;
  int reloadCount = 0, stopCount = 0, backCount = 0, forwardCount = 0;
  std::vector<bool> mediaCalls;
  std::vector<std::function<void(browser::SnapshotResult)>> snapshotCompletions;
  bool canGoBackValue = false, canGoForwardValue = false;
  std::optional<browser::Url> currentURL;
  std::optional<std::string> currentTitle;
  double zoom = 1.0;
  std::optional<bool> inDarkPalette;  // none until the view's host says
  browser::NavigationId lastNavigation{0};
  bool* destroyedFlag = nullptr;  // set to true when the view is destroyed

 private:
  browser::NavigationId pick(std::optional<browser::NavigationId> id) const { return id.value_or(lastNavigation); }
};

class FakeWebEngine final : public browser::WebEngine {
 public:
  struct StoreRequest {
    core::Uuid identifier;
    std::optional<browser::ProxyEndpoint> proxy;
  };

  FakeWebEngine() = default;
  FakeWebEngine(const FakeWebEngine&) = delete;
  FakeWebEngine& operator=(const FakeWebEngine&) = delete;
  ~FakeWebEngine() override;

  std::shared_ptr<browser::WebsiteDataStore> makeWebsiteDataStore(
      const core::Uuid& identifier, const std::optional<proxy::AuthProxy>& proxy) override;
  std::unique_ptr<browser::WebView> makeWebView(std::shared_ptr<browser::WebsiteDataStore> store,
                                                const browser::WebViewOptions& options) override;

  std::vector<StoreRequest> storeRequests;
  bool proxyPathsFail = false;  // a proxied store cannot be made (its relay endpoint would not open)
  std::vector<FakeWebView*> views;  // every view made, in order; entries of destroyed views become null
  FakeWebView* lastView() const { return views.empty() ? nullptr : views.back(); }
};

}  // namespace tamberlyne::testing
