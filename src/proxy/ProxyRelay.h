#pragma once
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "proxy/AuthProxy.h"
#include "proxy/RelayOptions.h"

namespace tamberlyne::proxy {

struct RelayEndpointState;
struct RelayCore;

// One loopback endpoint of the relay, for one browsing identity and its pool proxy. It listens on 127.0.0.1 from
// construction to destruction; destruction closes the listener and ends every connection it carried.
class RelayEndpoint {
 public:
  explicit RelayEndpoint(std::shared_ptr<RelayEndpointState> state);
  ~RelayEndpoint();
  RelayEndpoint(const RelayEndpoint&) = delete;
  RelayEndpoint& operator=(const RelayEndpoint&) = delete;

  std::uint16_t port() const;
  // Whether it still takes connections: not once closed, nor once its listener has ended on a failure.
  bool isOpen() const;
  // Asks the pool proxy whether it still answers (see `upstreamAnswers`); `done` runs once, on the relay's I/O
  // thread, with false when the endpoint is not open or closes first (on the thread destroying the relay when that
  // goes first).
  void checkUpstream(std::function<void(bool answers)> done);

 private:
  std::shared_ptr<RelayEndpointState> state_;
};

// Whether the proxy still answers: it takes a connection and answers a request of ours for the proxy itself
// ("OPTIONS *", without credentials, so nothing is forwarded anywhere) with any HTTP status, within `timeout`. A
// proxy that is gone refuses or never answers; one that accepts and closes answers nothing. False as soon as
// `stopFd` becomes readable.
bool upstreamAnswers(const AuthProxy& upstream, int stopFd, std::chrono::milliseconds timeout);

// A relay between the browser's network sessions and the pool proxies, so that the proxies' credentials stay between
// this program and the proxy: a session talks to its endpoint without credentials, and the relay opens the
// connection to the pool proxy and authenticates there itself (tunnels for https and wss, forwarded requests for
// plain http, one per connection). It takes only what a proxy client sends, passes the target on as written and
// resolves no name but its pool proxy's own, and serves only connections from this program's own user.
//
// One I/O thread serves every endpoint and connection, each connection a coroutine; a helper thread looks up the
// peer's owner, and each pool proxy's name lookup runs on a thread of its own, shared by the connections that need
// that host. Every wait has a deadline, an endpoint serves at most `maxConnections` at once (the others wait to be
// accepted), and a shortage of descriptors makes it wait, not fail. Nothing runs on the caller's thread but opening
// and closing. Destroying the relay closes every endpoint still open (quit) at once, whatever lookups still run.
class ProxyRelay {
 public:
  using Options = RelayOptions;

  ProxyRelay();  // serves this process's effective user
  explicit ProxyRelay(Options options);
  ~ProxyRelay();
  ProxyRelay(const ProxyRelay&) = delete;
  ProxyRelay& operator=(const ProxyRelay&) = delete;

  // A new endpoint for `upstream`; none when no loopback port, descriptor or thread can be had (the reason is
  // logged): its tab cannot go through its proxy, so it must not open.
  std::unique_ptr<RelayEndpoint> openEndpoint(const AuthProxy& upstream);
  // Endpoints open now.
  std::size_t openEndpointCount() const;
  // Connections refused so far because they were not from the served user.
  std::size_t refusedConnectionCount() const { return refused_->load(); }

 private:
  Options options_;
  std::shared_ptr<std::atomic<std::size_t>> refused_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::unique_ptr<RelayCore> core_;  // started with the first endpoint
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<RelayEndpointState>> endpoints_;
};

}  // namespace tamberlyne::proxy
