#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/WebView.h"
#include "core/Uuid.h"
#include "proxy/AuthProxy.h"

namespace tamberlyne::browser {

// The pool proxy that the store's whole network traffic goes through, as host and port (never its credentials).
struct ProxyEndpoint {
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const ProxyEndpoint&) const = default;
};

inline std::optional<ProxyEndpoint> proxyEndpointOf(const std::optional<proxy::AuthProxy>& proxy) {
  if (!proxy) return std::nullopt;
  return ProxyEndpoint{proxy->host, proxy->port};
}

// An ephemeral, isolated website data store (cookies, cache, storage and network session). It starts empty, shares
// nothing with any other store and vanishes with the last view made over it. Identity is the object.
class WebsiteDataStore {
 public:
  virtual ~WebsiteDataStore() = default;
  virtual const core::Uuid& identifier() const = 0;
  virtual const std::optional<ProxyEndpoint>& proxy() const = 0;
  // Asks, off the main loop and within a few seconds, whether the store's proxy still answers (a store without one
  // answers yes); `done` runs on the main loop with the answer. Nothing else goes out for it.
  virtual void checkProxyAnswers(std::function<void(bool answers)> done) = 0;
};

struct WebViewOptions {
  std::optional<std::string> userAgent;  // none keeps the engine's own
  bool operator==(const WebViewOptions&) const = default;
};

// Makes stores and views. One engine per process; tests use a fake.
class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // Without a proxy the store uses the system's network settings (a local window). With one, every request goes
  // through that proxy from the first on, and the proxy's credentials stay with the engine's own relay: the web
  // engine itself never holds them. None when the proxy's path cannot be opened (the relay is out of descriptors):
  // the tab is refused as when no proxy is left, and never browses without its proxy.
  virtual std::shared_ptr<WebsiteDataStore> makeWebsiteDataStore(const core::Uuid& identifier,
                                                                 const std::optional<proxy::AuthProxy>& proxy) = 0;
  // The view holds its store for as long as it lives.
  virtual std::unique_ptr<WebView> makeWebView(std::shared_ptr<WebsiteDataStore> store,
                                               const WebViewOptions& options) = 0;
};

}  // namespace tamberlyne::browser
