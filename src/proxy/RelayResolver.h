#pragma once
// The pool proxies' name lookups for the relay. Each runs on a thread of its own that holds only what it shares with
// the relay, so that a slow or failing lookup delays only the connections that need its host, and the relay can end
// without waiting for one: a lookup cannot be cancelled, so it finishes on its own and its answer goes nowhere. A
// host has one lookup at a time, which everyone who asks meanwhile waits for; what it found is kept for the
// addresses' lifetime, and an answer that the name has no address for a short while; a lookup that could not be made
// (a shortage) is not remembered. A lookup that has run longer than a connection may wait for it, or whose answer
// could not be delivered, holds nobody back: the next connection starts another. Only the relay's own files use it.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "proxy/RelayOptions.h"
#include "proxy/RelaySockets.h"

namespace tamberlyne::proxy::relay {

class RelayResolver {
 public:
  // Used on `io`'s thread, where the lookups' answers are delivered.
  RelayResolver(asio::io_context& io, const RelayOptions& options);
  ~RelayResolver();  // lookups still running deliver nowhere
  RelayResolver(const RelayResolver&) = delete;
  RelayResolver& operator=(const RelayResolver&) = delete;

  // What `host` and `port` resolve to: the addresses found within their lifetime, or what the running lookup (started
  // here when none runs) finds. None when the lookup found nothing, now or a short while ago, could not be made, or
  // has not ended when `wait`, the caller's timer set to its deadline, expires or is cancelled.
  Task<std::vector<RelayAddress>> addresses(const std::string& host, std::uint16_t port, asio::steady_timer& wait);
  // Drops what `host` resolved to (none of it could be reached), so that the next connection looks it up again.
  void forget(const std::string& host, std::uint16_t port);

 private:
  struct Run;
  struct Lookup;
  struct Delivery;
  void start(const std::shared_ptr<Lookup>& lookup, const std::string& host, std::uint16_t port);

  const std::shared_ptr<Delivery> delivery_;
  const bool customResolve_;  // the options' own lookup, used for every host
  const std::chrono::milliseconds connectTimeout_;
  const std::chrono::milliseconds addressLifetime_;
  const std::chrono::milliseconds failedLookupLifetime_;
  std::map<std::pair<std::string, std::uint16_t>, std::shared_ptr<Lookup>> lookups_;
};

}  // namespace tamberlyne::proxy::relay
