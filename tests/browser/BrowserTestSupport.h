/*
 * Helpers for the browser tests: numbered proxies, a provider that hands out a fixed number of
 * them, and a URL parser. A pool given CountingProxyProvider(limit) gets proxies 0 to limit - 1 in
 * order and nothing after that.
 */
#pragma once
// Proxies and tabs for the browser model's tests.
#include <memory>
#include <optional>
#include <string>

#include "FakeWebEngine.h"
#include "browser/TabModel.h"
#include "proxy/AuthProxy.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::testing {

// Proxy n gets host proxyn.example, port 3128 + n, and user n with secret n, so testProxy(2) is
// proxy2.example:3130 with user2. Each call makes a new random id.
inline proxy::AuthProxy testProxy(int n) {
  return {core::Uuid::random(), "proxy" + std::to_string(n) + ".example", static_cast<std::uint16_t>(3128 + n),
          "user" + std::to_string(n), "secret" + std::to_string(n)};
}

inline proxy::ProxyType proxiedType() { return proxy::ProxyType::proxy(proxy::ProxySource::custom()); }

// Gives proxies 0, 1, 2, ... until `limit` have been given.
class CountingProxyProvider final : public proxy::AuthProxyProviding {
 public:
  explicit CountingProxyProvider(int limit) : limit_(limit) {}
  std::optional<proxy::AuthProxy> nextProxy() override {
    if (given_ >= limit_) return std::nullopt;
    return testProxy(given_++);
  }

 private:
  int limit_;
  int given_ = 0;
};

// Dereferences the parse result without a check, so the text must parse.
inline browser::Url url(const std::string& text) { return *browser::Url::parse(text); }

}  // namespace tamberlyne::testing
