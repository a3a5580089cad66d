#pragma once
#include <webkit/webkit.h>

#include <memory>

#include "browser/WebEngine.h"
#include "core/GObjectPtr.h"
#include "proxy/ProxyRelay.h"

namespace tamberlyne::browser::gtk {

// A website data store over its own ephemeral WebKitNetworkSession: cookies, storage and cache live in memory only,
// are shared with no other store, and end with the last view made over the session.
//
// A proxied store talks only to its own endpoint of the engine's relay, which reaches the pool proxy and
// authenticates there; WebKit never holds the pool proxy's credentials. The store owns the endpoint: it listens
// from before any view exists until the store goes (tab closed, identity burned), and then ends.
class WebKitWebsiteDataStore final : public WebsiteDataStore {
 public:
  WebKitWebsiteDataStore(core::Uuid identifier, std::optional<ProxyEndpoint> proxy,
                         std::unique_ptr<proxy::RelayEndpoint> relayEndpoint);

  const core::Uuid& identifier() const override { return identifier_; }
  const std::optional<ProxyEndpoint>& proxy() const override { return proxy_; }
  void checkProxyAnswers(std::function<void(bool answers)> done) override;
  WebKitNetworkSession* session() const { return session_.get(); }
  // The loopback port WebKit is pointed at; none for a local store.
  std::optional<std::uint16_t> relayPort() const;

 private:
  core::Uuid identifier_;
  std::optional<ProxyEndpoint> proxy_;
  std::unique_ptr<proxy::RelayEndpoint> relayEndpoint_;
  core::GObjectPtr<WebKitNetworkSession> session_;
};

}  // namespace tamberlyne::browser::gtk
