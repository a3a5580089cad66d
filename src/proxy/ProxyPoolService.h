#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "proxy/AuthProxy.h"

namespace tamberlyne::proxy {

// A browser window's proxies by session slot, drawn from the window's provider. Owned by the window's browser
// state; it owns the provider. A pool without a provider (a local window) never gives a proxy.
class ProxyPoolService {
 public:
  ProxyPoolService() = default;

  // Replaces the provider and forgets every assignment.
  void setProvider(std::unique_ptr<AuthProxyProviding> provider);
  bool hasProvider() const { return provider_ != nullptr; }

  // The slot's proxy, drawing one when it has none; none when the provider gives none (nothing changes then).
  std::optional<AuthProxy> proxyForSlot(std::int64_t slot);
  // A new proxy for the slot; none (and the slot keeps its proxy) when the provider gives none.
  std::optional<AuthProxy> rotateProxyForSlot(std::int64_t slot);
  // Gives the slot `proxy` again (none: no proxy), after a rotation whose new proxy could not be used; the provider
  // is not told.
  void restoreProxyForSlot(std::int64_t slot, const std::optional<AuthProxy>& proxy);
  // Forgets the slot's proxy; the provider is not told.
  void releaseProxyForSlot(std::int64_t slot);

  // Slots never negative; slots past this limit are refused, so a bad index cannot grow the table without bound.
  static constexpr std::int64_t kMaxSlots = 4096;

  const std::vector<std::optional<AuthProxy>>& assigned() const { return assigned_; }

 private:
  bool isUsableSlot(std::int64_t slot) const;
  void store(std::int64_t slot, AuthProxy proxy);

  std::unique_ptr<AuthProxyProviding> provider_;
  std::vector<std::optional<AuthProxy>> assigned_;
};

}  // namespace tamberlyne::proxy
