#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "proxy/AuthProxy.h"

namespace tamberlyne::proxy {

enum class ProxyRotationType { linear, random };

// Hands out the proxies of a fixed list, in list order or in shuffled passes; never runs out unless empty.
class ListAuthProxyProvider final : public AuthProxyProviding {
 public:
  ListAuthProxyProvider(std::vector<AuthProxy> proxies, ProxyRotationType rotation);

  std::optional<AuthProxy> nextProxy() override;

  const std::vector<AuthProxy>& proxies() const { return proxies_; }
  ProxyRotationType rotation() const { return rotation_; }

 private:
  std::vector<AuthProxy> proxies_;
  ProxyRotationType rotation_;
  std::uint64_t linearIndex_ = 0;
  std::vector<AuthProxy> randomDeck_;
  std::size_t randomCursor_ = 0;
};

}  // namespace tamberlyne::proxy
