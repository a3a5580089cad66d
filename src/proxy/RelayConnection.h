#pragma once
// One connection of the relay, from its first byte to its end, as straight-line code: whose it is, the request, the
// pool proxy's answers, and the bytes that follow. What it needs of its endpoint comes through `RelayHost`.
#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "proxy/AuthProxy.h"
#include "proxy/LoopbackPeer.h"
#include "proxy/RelayOptions.h"
#include "proxy/RelaySockets.h"

// (Coroutines here take what they read by reference and their callers keep it named: GCC 12 may destroy a
// temporary in a co_await expression twice.)

namespace tamberlyne::proxy::relay {

// The sockets of one connection, closed by the endpoint when it closes (which ends every wait on them at once).
struct RelayConnectionSockets {
  explicit RelayConnectionSockets(Socket accepted) : client(std::move(accepted)), upstream(client.get_executor()) {}
  void close();
  Socket client;
  Socket upstream;
};

class RelayHost {
 public:
  virtual ~RelayHost() = default;
  virtual const AuthProxy& upstream() const = 0;
  virtual const RelayOptions& options() const = 0;
  // The owner of the client's end, looked up off the I/O thread.
  virtual Task<PeerOwner> peerOwner(sockaddr_in peer, sockaddr_in self) = 0;
  // The pool proxy's addresses, resolved off the I/O thread when they are older than the relay allows; none when
  // its host cannot be resolved before `deadline`.
  virtual Task<std::vector<RelayAddress>> upstreamAddresses(Clock::time_point deadline) = 0;
  virtual void forgetUpstreamAddresses() = 0;
};

// Serves one accepted connection until it ends. `reserve` holds the descriptor its pool proxy's socket will take.
Task<void> serveRelayConnection(RelayHost& host, RelayConnectionSockets& sockets, Fd& reserve);

// Whether the proxy answers a request for itself ("OPTIONS *", no credentials) with any HTTP status before the
// timeout, on `socket`.
Task<bool> probeUpstream(Socket& socket, const std::vector<RelayAddress>& addresses, const AuthProxy& upstream,
                         std::chrono::milliseconds timeout);

}  // namespace tamberlyne::proxy::relay
