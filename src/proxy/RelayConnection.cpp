#include "proxy/RelayConnection.h"

#include <cstring>
#include <utility>
#include <variant>

#include "core/Logger.h"
#include "proxy/LoopbackPeer.h"
#include "proxy/RelayRequest.h"

namespace tamberlyne::proxy::relay {

void RelayConnectionSockets::close() {
  std::error_code ignored;
  client.close(ignored);
  upstream.close(ignored);
}

namespace {

// The client's address and ours, as the kernel's socket tables name a loopback connection; none off IPv4.
std::optional<std::pair<sockaddr_in, sockaddr_in>> addressPair(const Socket& client) {
  std::error_code error;
  const auto peer = client.remote_endpoint(error);
  const auto self = error ? decltype(peer)() : client.local_endpoint(error);
  if (error || !peer.address().is_v4()) return std::nullopt;
  std::pair<sockaddr_in, sockaddr_in> pair{};
  std::memcpy(&pair.first, peer.data(), sizeof pair.first);
  std::memcpy(&pair.second, self.data(), sizeof pair.second);
  return pair;
}

std::string authorityOf(const AuthProxy& proxy) {
  const bool ipv6 = proxy.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + proxy.host + "]" : proxy.host) + ":" + std::to_string(proxy.port);
}

// What the answer to a request was read for.
enum class Answering {
  tunnel,     // the pool proxy's answer to a CONNECT of the client's: the client sees only "established" or ours
  handshake,  // the pool proxy's answer to the CONNECT for a plain WebSocket: the client sees none of it
  site,       // the answer that comes back for a forwarded request or a tunnelled handshake, 1xx first
};

enum class Outcome { switched, finished };

// Watches the client while the relay waits for an answer: what it sends is held (up to a head's worth), and when it
// leaves, or sends more than that, the wait on the pool proxy is cancelled. Callbacks, not a second coroutine: the
// watch holds nothing but its flags once stopped.
struct ClientWatch : std::enable_shared_from_this<ClientWatch> {
  ClientWatch(Socket& clientSocket, Socket& upstreamSocket, std::string& heldBytes)
      : client(clientSocket), upstream(upstreamSocket), held(heldBytes) {}

  void arm() {
    client.async_wait(Socket::wait_read, [self = shared_from_this()](std::error_code error) { self->ready(error); });
  }

  void ready(std::error_code error) {
    if (stopped) return;
    if (!error) {
      char chunk[4096];
      const std::size_t got = client.read_some(asio::buffer(chunk), error);
      held.append(chunk, got);
      if (error == asio::error::would_block || error == asio::error::try_again) error = {};
      if (!error && got > 0 && held.size() <= kMaxRelayHeadBytes) {
        arm();
        return;
      }
      if (!error && got == 0) error = asio::error::eof;
      // The client shut its sending side. After its whole request that is no leaving while it still holds its socket:
      // it waits for the answer, and nothing more comes to watch for.
      if (error == asio::error::eof && stillHeld()) return;
    }
    left = true;
    std::error_code ignored;
    upstream.cancel(ignored);
  }

  // Whether the client still holds its end (the kernel lists it with an inode); when the kernel cannot say, it is
  // taken to wait, as the answer's deadline still bounds the wait.
  bool stillHeld() const {
    const auto addresses = addressPair(client);
    return addresses && loopbackPeerHeld(addresses->first, addresses->second).value_or(true);
  }

  void stop() {
    stopped = true;
    std::error_code ignored;
    client.cancel(ignored);
  }

  Socket& client;
  Socket& upstream;
  std::string& held;
  bool left = false;
  bool stopped = false;
};

// Stops a watch on every way out of the wait it serves, an exception's included: an armed watch outlives the
// connection, and its handler would reach the sockets after they are gone.
struct StopWatchOnExit {
  ~StopWatchOnExit() { watch.stop(); }
  ClientWatch& watch;
};

class Connection {
 public:
  Connection(RelayHost& host, RelayConnectionSockets& sockets, Fd reserve)
      : host_(host), options_(host.options()), client_(sockets.client), upstream_(sockets.upstream),
        reserve_(std::move(reserve)) {}

  Task<void> run() {
    // (Each co_await stands alone in its statement: GCC 12 miscompiles some inside a condition.)
    const bool own = co_await fromOwnUser();
    if (!own) co_return;
    std::string head;
    const HeadRead read = co_await readHead(client_, fromClient_, head, Clock::now() + options_.headTimeout);
    switch (read) {
      case HeadRead::ok:
        break;
      case HeadRead::tooLarge:
        co_await answer(431, "http_request_error");
        co_return;
      default:
        co_return;
    }
    const auto prepared = prepareRelayRequest(head, host_.upstream());
    if (const auto* refusal = std::get_if<RelayRefusal>(&prepared)) {
      co_await answer(refusal->status, refusal->error);
      co_return;
    }
    request_ = std::get<RelayRequest>(prepared);
    const bool reached = co_await reachUpstream();
    if (!reached) co_return;
    const bool sent = co_await write(upstream_, request_.upstreamHead);
    if (!sent) {
      co_await answer(502, "connection_terminated");
      co_return;
    }
    Outcome outcome = Outcome::finished;
    if (request_.kind == RelayRequest::Kind::forward) {
      outcome = co_await exchange(request_.body);
    } else {
      // A tunnel: its request has no body, and nothing the client sent after the head goes anywhere before the pool
      // proxy has opened it.
      outcome = co_await exchange(BodyFraming{}, request_.kind == RelayRequest::Kind::tunnel ? Answering::tunnel
                                                                                            : Answering::handshake);
      if (outcome == Outcome::switched && request_.kind == RelayRequest::Kind::webSocket) {
        // The site answers the handshake itself, through the tunnel.
        const bool handshakeSent = co_await write(upstream_, request_.tunnelledHead);
        outcome = Outcome::finished;
        if (handshakeSent) outcome = co_await exchange(request_.body);
      }
    }
    if (outcome == Outcome::switched) co_await carry();
  }

 private:
  // Only this program's user is served; a socket the kernel lists without an owner is nobody's.
  Task<bool> fromOwnUser() {
    const auto addresses = addressPair(client_);
    if (!addresses) co_return false;
    const auto owner = co_await host_.peerOwner(addresses->first, addresses->second);
    if (owner.kind == PeerOwner::Kind::user && owner.uid == options_.allowedUser) co_return client_.is_open();
    if (owner.kind != PeerOwner::Kind::unchecked)
      TB_LOG_WARNING("Proxy relay refused a connection that is not from this program's user");
    else if (client_.is_open())
      TB_LOG_WARNING("Proxy relay closed a connection whose user it could not check in time (out of descriptors)");
    co_return false;
  }

  Task<bool> reachUpstream() {
    const auto deadline = Clock::now() + options_.connectTimeout;  // the name lookup's wait included
    const auto addresses = co_await host_.upstreamAddresses(deadline);
    if (!client_.is_open()) co_return false;  // the endpoint closed meanwhile
    const Reach reach = co_await connectUpstream(upstream_, addresses, reserve_, deadline);
    switch (reach) {
      case Reach::connected:
        co_return true;
      case Reach::noDescriptor:
        co_await answer(503, "proxy_internal_error");
        co_return false;
      case Reach::unreachable:
        break;
    }
    host_.forgetUpstreamAddresses();
    co_await answer(502, "connection_refused");
    co_return false;
  }

  // Sends the request's body (framed: nothing after it), then relays the answers to it until the final answer has
  // come through whole or the connection has switched protocols. Meanwhile bytes the client sends are held for a
  // switch and never sent otherwise, and a client that leaves ends the wait at once.
  Task<Outcome> exchange(BodyFraming framing, Answering answering = Answering::site) {
    // A body that breaks off ends the request; a proxy that stops taking it may have answered early: read that.
    const Passed passed = co_await passBody(framing, client_, upstream_, fromClient_);
    if (passed == Passed::malformed || passed == Passed::readEnded) co_return Outcome::finished;
    auto watch = std::make_shared<ClientWatch>(client_, upstream_, fromClient_);
    const StopWatchOnExit stop{*watch};
    watch->arm();
    const Outcome outcome = co_await relayAnswers(answering, *watch);
    co_return outcome;
  }

  Task<Outcome> relayAnswers(Answering answering, const ClientWatch& watch) {
    // Every local at the top: GCC 12 miscompiles a coroutine whose nested block holds one across a co_await.
    std::string head;
    std::string out;
    bool written = false;
    for (;;) {
      head.clear();
      const HeadRead read = co_await readHead(upstream_, fromUpstream_, head, Clock::now() + options_.headTimeout);
      if (watch.left) co_return Outcome::finished;  // nobody to answer
      switch (read) {
        case HeadRead::ok:
          break;
        case HeadRead::timedOut:
          co_await answer(504, "connection_timeout");
          co_return Outcome::finished;
        case HeadRead::tooLarge:
          co_await answer(502, "http_response_incomplete");
          co_return Outcome::finished;
        case HeadRead::closed:
          co_await endedWithoutAnswer(answering);
          co_return Outcome::finished;
      }
      const auto parsed = parseAnswerHead(head, request_.headMethod && answering == Answering::site);
      if (!parsed) {
        co_await answer(502, "http_protocol_error");
        co_return Outcome::finished;
      }
      if (answering != Answering::site) {
        // The pool proxy's answer to a CONNECT: only a 2xx opens the tunnel; its own head never reaches the client.
        if (parsed->status >= 200 && parsed->status <= 299) {
          if (answering == Answering::tunnel) {
            out = std::string(kTunnelEstablished) + fromUpstream_;
            written = co_await write(client_, out);
            if (!written) co_return Outcome::finished;
            fromUpstream_.clear();
          }
          co_return Outcome::switched;
        }
        const bool refused = isCredentialRefusal(request_.kind, parsed->status);
        co_await answer(parsed->status >= 200 ? parsed->status : 502,
                        refused ? "http_request_denied" : "destination_unavailable");
        co_return Outcome::finished;
      }
      if (parsed->status == 101) {
        if (!request_.upgrade) {
          co_await answer(502, "http_protocol_error");
          co_return Outcome::finished;
        }
        out = forwardedResponseHead(head) + fromUpstream_;
        written = co_await write(client_, out);
        if (!written) co_return Outcome::finished;
        fromUpstream_.clear();
        co_return Outcome::switched;
      }
      // A proxy challenge (ours refused, or a site's 407): the relay's own answer, so none reaches the client,
      // whatever interim answers came first. A 401 may be the site's own and goes on.
      if (parsed->status == 407) {
        co_await answer(407, "http_request_denied");
        co_return Outcome::finished;
      }
      out = forwardedResponseHead(head);
      written = co_await write(client_, out);
      if (!written) co_return Outcome::finished;
      if (parsed->status < 200) continue;  // an interim answer: the final one follows
      co_await passBody(parsed->body, upstream_, client_, fromUpstream_);
      co_return Outcome::finished;
    }
  }

  enum class Passed { whole, malformed, readEnded, writeFailed };

  // A body from `from` to `to`, through its end and no further: `buffer` holds what was read of `from` and keeps
  // what came after the body.
  Task<Passed> passBody(BodyFraming framing, Socket& from, Socket& to, std::string& buffer) {
    BodyReader body(framing);
    bool written = false;
    Read read = Read::data;
    for (;;) {
      const std::size_t taken = body.take(buffer);
      written = co_await write(to, std::string_view(buffer).substr(0, taken));
      if (!written) co_return Passed::writeFailed;
      buffer.erase(0, taken);
      if (body.failed()) co_return Passed::malformed;
      if (body.done()) co_return Passed::whole;
      read = co_await readSome(from, buffer, Clock::now() + options_.idleTimeout);
      if (read != Read::data) co_return Passed::readEnded;
    }
  }

  // The connection ended before any answer: the proxy died or would not carry the request, or the site hung up and
  // the proxy passed that on. For a forwarded request only a proxy that still answers leaves it to the site, and then
  // the browser sees the connection end as the site ended it.
  Task<void> endedWithoutAnswer(Answering answering) {
    std::vector<RelayAddress> addresses;
    bool answers = false;
    if (answering == Answering::site && request_.kind == RelayRequest::Kind::forward) {
      addresses = co_await host_.upstreamAddresses(Clock::now() + options_.probeTimeout);
      answers = co_await probeUpstream(upstream_, addresses, host_.upstream(), options_.probeTimeout);
    }
    if (answers) co_return;
    co_await answer(502, "connection_terminated");
  }

  // The tunnel, or the switched connection: what the client sent ahead first, then both ways.
  Task<void> carry() {
    const bool sent = co_await write(upstream_, fromClient_);
    if (sent) {
      fromClient_.clear();
      fromClient_.shrink_to_fit();
      co_await pump(client_, upstream_, options_.idleTimeout);
    }
  }

  Task<bool> write(Socket& socket, std::string_view data) {
    co_return co_await writeAll(socket, data, Clock::now() + options_.headTimeout);
  }

  Task<void> answer(int status, std::string_view error) {
    const std::string text = relayAnswer(status, error);
    co_await write(client_, text);
  }

  RelayHost& host_;
  const RelayOptions& options_;
  Socket& client_;
  Socket& upstream_;
  Fd reserve_;
  RelayRequest request_;
  std::string fromClient_;
  std::string fromUpstream_;
};

}  // namespace

Task<void> serveRelayConnection(RelayHost& host, RelayConnectionSockets& sockets, Fd& reserve) {
  Connection connection(host, sockets, std::move(reserve));
  co_await connection.run();
  // Closing with unread bytes would reset the connection and could cost the client our answer: end our side, take
  // what is still coming for a moment, then close.
  std::error_code ignored;
  sockets.upstream.close(ignored);
  sockets.client.shutdown(Socket::shutdown_send, ignored);
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  std::string drained;
  for (int reads = 0; reads < 16; ++reads) {
    const Read read = co_await readSome(sockets.client, drained, deadline);
    if (read != Read::data) break;
    drained.clear();
  }
  sockets.close();
}

Task<bool> probeUpstream(Socket& socket, const std::vector<RelayAddress>& addresses, const AuthProxy& upstream,
                         std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Fd reserve = reserveDescriptor();
  const Reach reach = co_await connectUpstream(socket, addresses, reserve, deadline);
  if (reach != Reach::connected) co_return false;
  const std::string probe =
      "OPTIONS * HTTP/1.1\r\nHost: " + authorityOf(upstream) + "\r\nConnection: close\r\n\r\n";
  const bool sent = co_await writeAll(socket, probe, deadline);
  if (!sent) co_return false;
  std::string buffer;
  std::string head;
  const HeadRead read = co_await readHead(socket, buffer, head, deadline);
  const bool answered = read == HeadRead::ok && responseStatus(head).has_value();
  std::error_code ignored;
  socket.close(ignored);
  co_return answered;
}

}  // namespace tamberlyne::proxy::relay
