#pragma once
#include <webkit/webkit.h>

#include "browser/WebEngine.h"
#include "core/GObjectPtr.h"

namespace tamberlyne::browser::gtk {

// A website data store over its own ephemeral WebKitNetworkSession: cookies, storage, cache and credentials live in
// memory only, are shared with no other store, and end with the last view made over the session. A proxied store has
// its proxy set before any view exists, so no request can leave without it.
class WebKitWebsiteDataStore final : public WebsiteDataStore {
 public:
  WebKitWebsiteDataStore(core::Uuid identifier, std::optional<ProxyEndpoint> proxy);

  const core::Uuid& identifier() const override { return identifier_; }
  const std::optional<ProxyEndpoint>& proxy() const override { return proxy_; }
  WebKitNetworkSession* session() const { return session_.get(); }

 private:
  core::Uuid identifier_;
  std::optional<ProxyEndpoint> proxy_;
  core::GObjectPtr<WebKitNetworkSession> session_;
};

// The address WebKit is given for a proxy: never with credentials, IPv6 literals in brackets.
std::string proxyUri(const ProxyEndpoint& proxy);

}  // namespace tamberlyne::browser::gtk
