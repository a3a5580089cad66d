/*
 * Hands proxies to numbered session slots. A slot's first request draws from the provider, and the
 * answer is kept in assigned_, indexed by slot, until it is rotated, restored, released or cleared
 * by setProvider. Slots are checked against 0 up to kMaxSlots before the table grows.
 */
#include "proxy/ProxyPoolService.h"

#include "core/Logger.h"

namespace tamberlyne::proxy {

void ProxyPoolService::setProvider(std::unique_ptr<AuthProxyProviding> provider) {
  provider_ = std::move(provider);
  assigned_.clear();
}

bool ProxyPoolService::isUsableSlot(std::int64_t slot) const {
  if (slot >= 0 && slot < kMaxSlots) return true;
  TB_LOG_WARNING("ProxyPoolService: slot " + std::to_string(slot) + " is out of range; no proxy");
  return false;
}

void ProxyPoolService::store(std::int64_t slot, AuthProxy proxy) {
  const auto index = static_cast<std::size_t>(slot);
  // The table grows only as far as the highest slot stored: slot 10 on an empty table makes 11
  // entries, ten of them empty.
  if (assigned_.size() <= index) assigned_.resize(index + 1);
  assigned_[index] = std::move(proxy);
}

std::optional<AuthProxy> ProxyPoolService::proxyForSlot(std::int64_t slot) {
  if (!isUsableSlot(slot)) return std::nullopt;
  const auto index = static_cast<std::size_t>(slot);
  // A stored proxy is returned again without asking the provider.
  if (index < assigned_.size() && assigned_[index]) return assigned_[index];
  if (!provider_) return std::nullopt;
  auto proxy = provider_->nextProxy();
  if (!proxy) return std::nullopt;
  store(slot, *proxy);
  return proxy;
}

std::optional<AuthProxy> ProxyPoolService::rotateProxyForSlot(std::int64_t slot) {
  if (!isUsableSlot(slot) || !provider_) return std::nullopt;
  auto proxy = provider_->nextProxy();
  if (!proxy) return std::nullopt;
  store(slot, *proxy);
  return proxy;
}

void ProxyPoolService::restoreProxyForSlot(std::int64_t slot, const std::optional<AuthProxy>& proxy) {
  if (!proxy) {
    releaseProxyForSlot(slot);
  } else if (isUsableSlot(slot)) {
    store(slot, *proxy);
  }
}

void ProxyPoolService::releaseProxyForSlot(std::int64_t slot) {
  // Slots that are out of range or were never stored are ignored without a warning.
  if (slot >= 0 && static_cast<std::size_t>(slot) < assigned_.size()) assigned_[static_cast<std::size_t>(slot)].reset();
}

}  // namespace tamberlyne::proxy
