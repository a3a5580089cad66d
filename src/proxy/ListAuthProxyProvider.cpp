/*
 * Serves proxies from a fixed list, either cycling in order or dealing shuffled passes in which
 * each proxy appears once before a reshuffle.
 */
#include "proxy/ListAuthProxyProvider.h"

#include <random>
#include <utility>

namespace tamberlyne::proxy {

ListAuthProxyProvider::ListAuthProxyProvider(std::vector<AuthProxy> proxies, ProxyRotationType rotation)
    : proxies_(std::move(proxies)), rotation_(rotation) {}

std::optional<AuthProxy> ListAuthProxyProvider::nextProxy() {
  if (proxies_.empty()) return std::nullopt;
  if (rotation_ == ProxyRotationType::linear) {
    // With three proxies, calls return indices 0, 1, 2, 0, 1 and so on; only the counter's
    // remainder is used.
    const auto& proxy = proxies_[linearIndex_ % proxies_.size()];
    ++linearIndex_;
    return proxy;
  }
  // An exhausted deck, as on the first random call, is refilled from the list and reshuffled.
  if (randomCursor_ >= randomDeck_.size()) {
    randomDeck_ = proxies_;
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // Fisher-Yates from the front.
    for (std::size_t i = 0; i + 1 < randomDeck_.size(); ++i) {
      const auto j = std::uniform_int_distribution<std::size_t>(i, randomDeck_.size() - 1)(engine);
      std::swap(randomDeck_[i], randomDeck_[j]);
    }
    randomCursor_ = 0;
  }
  return randomDeck_[randomCursor_++];
}

}  // namespace tamberlyne::proxy
