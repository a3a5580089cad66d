#pragma once
// What the relay is told when it is made, and the form a pool proxy's resolved address takes: shared by the relay's
// facade and the socket and connection layers under it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "proxy/LoopbackPeer.h"

namespace tamberlyne::proxy {

// One address a pool proxy's host resolved to.
struct RelayAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// What a relay is made with (`ProxyRelay::Options`).
struct RelayOptions {
  uid_t allowedUser;  // the only user whose connections are served
  std::chrono::milliseconds connectTimeout{30'000};  // to reach the pool proxy, its name lookup included
  std::chrono::milliseconds headTimeout{60'000};     // for a request or response head to arrive
  std::chrono::milliseconds probeTimeout{5'000};     // for the pool proxy to answer a check that it is alive
  // How long a tunnel, or a body on its way, may go without a byte in either direction.
  std::chrono::milliseconds idleTimeout{600'000};
  std::size_t maxConnections = 512;  // served at once by one endpoint
  // How long the relay uses a pool proxy's resolved addresses before resolving the host again: glibc caches no
  // lookup, and a name would otherwise cost a resolver round trip on every connection. A connection that reaches
  // none of them drops them at once.
  std::chrono::milliseconds addressLifetime{60'000};
  // How long an answer that the name has no address stands before the host is looked up again: the connections a
  // page opens at once then fail at once instead of each waiting out the resolver. A lookup that could not be made
  // (a shortage) is not remembered: the next connection looks again.
  std::chrono::milliseconds failedLookupLifetime{5'000};
  // Resolves a pool proxy's host and port; getaddrinfo when empty. None when the name has no address; it throws when
  // the lookup could not be made. It runs on a thread of its own and may still be running when the relay has gone (a
  // lookup cannot be cancelled), so what it uses must outlive the lookup.
  std::function<std::vector<RelayAddress>(const std::string& host, std::uint16_t port)> resolve;
  // For tests: runs on the I/O thread as each accepted connection is about to start; throwing from it stands in for
  // a connection that cannot start (no memory for it).
  std::function<void()> startingConnection;
  // For tests: who owns a connection's client, in place of the kernel's answer; it runs on the relay's owner-check
  // thread.
  std::function<PeerOwner(const sockaddr_in& peer, const sockaddr_in& self)> ownerOf;
};

}  // namespace tamberlyne::proxy
