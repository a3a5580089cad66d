#include "proxy/ProxyRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "proxy/LoopbackPeer.h"
#include "proxy/RelayRequest.h"

namespace tamberlyne::proxy {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The relay writes what it has read as soon as it has it; Nagle's wait for an acknowledgement would only hold a
// request or a response's last piece back (up to the peer's delayed-ack time) on each leg.
void sendAtOnce(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

enum class Wait { ready, stopped, timedOut };

// Waits for `events` on `fd`, for the endpoint's stop signal, or for the deadline.
Wait waitFor(int fd, short events, int stopFd, std::optional<Clock::time_point> deadline) {
  pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return Wait::timedOut;
      timeout = static_cast<int>(std::min<long long>(left, 60'000));
    }
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return Wait::stopped;
    if (ready <= 0) continue;
    if (fds[1].revents != 0) return Wait::stopped;
    if (fds[0].revents != 0) return Wait::ready;
  }
}

bool sendAll(int fd, std::string_view data, int stopFd) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitFor(fd, POLLOUT, stopFd, std::nullopt) != Wait::ready) return false;
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

enum class HeadRead { ok, closed, tooLarge, timedOut, stopped };

// Reads through the blank line that ends a head; what came after it is left in `rest`.
HeadRead readHead(int fd, int stopFd, Clock::time_point deadline, std::string& head, std::string& rest) {
  std::string buffer;
  char chunk[16 * 1024];
  for (;;) {
    if (const auto end = buffer.find("\r\n\r\n"); end != std::string::npos) {
      head = buffer.substr(0, end + 4);
      rest = buffer.substr(end + 4);
      return HeadRead::ok;
    }
    if (buffer.size() > kMaxRelayHeadBytes) return HeadRead::tooLarge;
    switch (waitFor(fd, POLLIN, stopFd, deadline)) {
      case Wait::ready: break;
      case Wait::stopped: return HeadRead::stopped;
      case Wait::timedOut: return HeadRead::timedOut;
    }
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      buffer.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return HeadRead::closed;
    }
  }
}

// The pool proxy's addresses. Its host is the only name the relay ever resolves.
std::vector<RelayAddress> resolveUpstream(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::vector<RelayAddress> addresses;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (address->ai_addrlen > sizeof(sockaddr_storage)) continue;
    RelayAddress resolved;
    std::memcpy(&resolved.address, address->ai_addr, address->ai_addrlen);
    resolved.length = address->ai_addrlen;
    addresses.push_back(resolved);
  }
  ::freeaddrinfo(found);
  return addresses;
}

// Connects to the first of the pool proxy's addresses that answers.
Fd connectUpstream(const std::vector<RelayAddress>& addresses, int stopFd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (const auto& address : addresses) {
    Fd socket(::socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) continue;
    sendAtOnce(socket.get());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0)
      return socket;
    if (errno != EINPROGRESS) continue;
    if (waitFor(socket.get(), POLLOUT, stopFd, deadline) != Wait::ready) return Fd();
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return socket;
  }
  return Fd();
}

std::string authorityOf(const AuthProxy& proxy) {
  const bool ipv6 = proxy.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + proxy.host + "]" : proxy.host) + ":" + std::to_string(proxy.port);
}

// What the relay does with the first response head that comes back.
enum class ResponseHead {
  passOn,      // nothing: a tunnel's bytes are the client's business
  forwarded,   // a forwarded request's: a refusal of our credentials becomes the relay's own answer, anything
               // else goes on as `forwardedResponseHead` makes it
  handshake,   // the site's answer to a WebSocket handshake sent through a tunnel: as `forwardedResponseHead` makes
               // it, so that a refused handshake's connection is not used again for another request
};

// Carries bytes both ways until both directions have ended or the endpoint closes. `proxyAnswers` tells, for a
// forwarded request whose connection ended before any answer, whether the pool proxy itself is still there.
void pump(int client, int upstream, int stopFd, ResponseHead responseHead,
          const std::function<bool()>& proxyAnswers = {}) {
  bool fromClient = true;
  bool fromUpstream = true;
  bool headPending = responseHead != ResponseHead::passOn;
  std::string head;
  char chunk[16 * 1024];
  while (fromClient || fromUpstream) {
    pollfd fds[3] = {{fromClient ? client : -1, POLLIN, 0}, {fromUpstream ? upstream : -1, POLLIN, 0},
                     {stopFd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t got = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        if (!sendAll(upstream, std::string_view(chunk, static_cast<std::size_t>(got)), stopFd)) return;
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        fromClient = false;
        ::shutdown(upstream, SHUT_WR);
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t got = ::recv(upstream, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        std::string_view data(chunk, static_cast<std::size_t>(got));
        if (headPending) {
          head.append(data);
          const auto end = head.find("\r\n\r\n");
          if (end == std::string::npos) {
            if (head.size() > kMaxRelayHeadBytes) {
              sendAll(client, relayAnswer(502, "http_response_incomplete"), stopFd);
              return;
            }
            continue;
          }
          headPending = false;
          const std::string received = head.substr(0, end + 4);
          const auto status = responseStatus(received);
          if (!status) {
            sendAll(client, relayAnswer(502, "http_protocol_error"), stopFd);
            return;
          }
          if (responseHead == ResponseHead::forwarded && isCredentialRefusal(RelayRequest::Kind::forward, *status)) {
            sendAll(client, relayAnswer(407, "http_request_denied"), stopFd);
            return;
          }
          if (!sendAll(client, forwardedResponseHead(received) + head.substr(end + 4), stopFd)) return;
        } else if (!sendAll(client, data, stopFd)) {
          return;
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (headPending) {
          // The connection ended before any answer: the proxy died or would not carry the request, or the site hung
          // up and the proxy passed that on. Only a proxy that still answers leaves it to the site, and then the
          // browser sees the connection end as the site ended it.
          if (responseHead == ResponseHead::forwarded && proxyAnswers && proxyAnswers()) return;
          sendAll(client, relayAnswer(502, "connection_terminated"), stopFd);
          return;
        }
        fromUpstream = false;
        ::shutdown(client, SHUT_WR);
      }
    }
  }
}

}  // namespace

namespace {
bool answersAt(const std::vector<RelayAddress>& addresses, const AuthProxy& upstream, int stopFd,
               std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Fd proxy = connectUpstream(addresses, stopFd, timeout);
  if (!proxy) return false;
  const std::string probe =
      "OPTIONS * HTTP/1.1\r\nHost: " + authorityOf(upstream) + "\r\nConnection: close\r\n\r\n";
  if (!sendAll(proxy.get(), probe, stopFd)) return false;
  std::string head;
  std::string rest;
  return readHead(proxy.get(), stopFd, deadline, head, rest) == HeadRead::ok && responseStatus(head).has_value();
}
}  // namespace

bool upstreamAnswers(const AuthProxy& upstream, int stopFd, std::chrono::milliseconds timeout) {
  return answersAt(resolveUpstream(upstream.host, upstream.port), upstream, stopFd, timeout);
}

struct RelayShared {
  std::mutex mutex;
  std::condition_variable idle;
  int activeConnections = 0;
};

struct RelayEndpointState : std::enable_shared_from_this<RelayEndpointState> {
  RelayEndpointState(AuthProxy upstreamProxy, ProxyRelay::Options relayOptions, std::shared_ptr<RelayShared> relay,
                     Fd listenerSocket, Fd stopSignal, std::uint16_t listenPort)
      : upstream(std::move(upstreamProxy)),
        options(relayOptions),
        shared(std::move(relay)),
        listener(std::move(listenerSocket)),
        stop(std::move(stopSignal)),
        port(listenPort) {}

  ~RelayEndpointState() {
    if (acceptor.joinable()) acceptor.detach();  // only when the acceptor itself let go last
  }

  void close() {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      closed = true;
    }
    // The signal stays set: the acceptor and every connection of this endpoint see it and end.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop.get(), &one, sizeof one);
    if (acceptor.joinable() && acceptor.get_id() != std::this_thread::get_id()) acceptor.join();
    listener.reset();
  }

  bool isOpen() const {
    std::lock_guard lock(mutex);
    return !closed;
  }

  // Runs `job` on a thread of its own that the relay waits for at its end, like a connection's.
  void runBeside(std::function<void()> job) {
    {
      std::lock_guard lock(shared->mutex);
      ++shared->activeConnections;
    }
    std::thread([self = shared_from_this(), job = std::move(job)] {
      job();
      std::lock_guard lock(self->shared->mutex);
      --self->shared->activeConnections;
      self->shared->idle.notify_all();
    }).detach();
  }

  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listener.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) continue;
      const auto uid = loopbackPeerUid(client.get());
      if (!uid || *uid != options.allowedUser) {
        TB_LOG_WARNING("Proxy relay refused a connection that is not from this program's user");
        continue;
      }
      sendAtOnce(client.get());
      runBeside([this, client = std::make_shared<Fd>(std::move(client))] {
        serve(client->get());
        client->reset();
      });
    }
  }

  void serve(int client) {
    std::string head;
    std::string rest;
    switch (readHead(client, stop.get(), Clock::now() + options.headTimeout, head, rest)) {
      case HeadRead::ok:
        break;
      case HeadRead::tooLarge:
        sendAll(client, relayAnswer(431, "http_request_error"), stop.get());
        return;
      default:
        return;
    }
    const auto prepared = prepareRelayRequest(head, upstream);
    if (const auto* refusal = std::get_if<RelayRefusal>(&prepared)) {
      sendAll(client, relayAnswer(refusal->status, refusal->error), stop.get());
      return;
    }
    const auto& request = std::get<RelayRequest>(prepared);
    Fd proxy = connectUpstream(upstreamAddresses(), stop.get(), options.connectTimeout);
    if (!proxy) {
      forgetUpstreamAddresses();
      sendAll(client, relayAnswer(502, "connection_refused"), stop.get());
      return;
    }
    const std::string& sentAhead = request.kind == RelayRequest::Kind::webSocket ? std::string() : rest;
    if (!sendAll(proxy.get(), request.upstreamHead + sentAhead, stop.get())) {
      sendAll(client, relayAnswer(502, "connection_terminated"), stop.get());
      return;
    }
    if (request.kind == RelayRequest::Kind::forward) {
      pump(client, proxy.get(), stop.get(), ResponseHead::forwarded,
           [this] { return answersAt(upstreamAddresses(), upstream, stop.get(), options.probeTimeout); });
      return;
    }
    std::string answer;
    std::string early;
    switch (readHead(proxy.get(), stop.get(), Clock::now() + options.headTimeout, answer, early)) {
      case HeadRead::ok:
        break;
      case HeadRead::stopped:
        return;
      case HeadRead::timedOut:
        sendAll(client, relayAnswer(504, "connection_timeout"), stop.get());
        return;
      default:
        sendAll(client, relayAnswer(502, "connection_terminated"), stop.get());
        return;
    }
    const int status = responseStatus(answer).value_or(502);
    if (status < 200 || status > 299) {
      const bool refused = isCredentialRefusal(request.kind, status);
      sendAll(client, relayAnswer(status, refused ? "http_request_denied" : "destination_unavailable"), stop.get());
      return;
    }
    if (request.kind == RelayRequest::Kind::webSocket) {
      // The site answers the handshake itself, through the tunnel.
      if (!sendAll(proxy.get(), request.tunnelledHead + rest, stop.get())) return;
      pump(client, proxy.get(), stop.get(), ResponseHead::handshake);
      return;
    }
    if (!sendAll(client, std::string(kTunnelEstablished) + early, stop.get())) return;
    pump(client, proxy.get(), stop.get(), ResponseHead::passOn);
  }

  // The pool proxy's addresses, resolved again once they are older than the relay allows.
  std::vector<RelayAddress> upstreamAddresses() {
    {
      std::lock_guard lock(addressMutex);
      if (!addresses.empty() && Clock::now() - resolvedAt < options.addressLifetime) return addresses;
    }
    auto fresh = options.resolve ? options.resolve(upstream.host, upstream.port)
                                 : resolveUpstream(upstream.host, upstream.port);
    std::lock_guard lock(addressMutex);
    addresses = fresh;
    resolvedAt = Clock::now();
    return fresh;
  }

  void forgetUpstreamAddresses() {
    std::lock_guard lock(addressMutex);
    addresses.clear();
  }

  const AuthProxy upstream;
  const ProxyRelay::Options options;
  const std::shared_ptr<RelayShared> shared;
  Fd listener;
  const Fd stop;
  const std::uint16_t port;
  std::thread acceptor;
  mutable std::mutex mutex;
  bool closed = false;
  std::mutex addressMutex;
  std::vector<RelayAddress> addresses;
  Clock::time_point resolvedAt;
};

RelayEndpoint::RelayEndpoint(std::shared_ptr<RelayEndpointState> state) : state_(std::move(state)) {}
RelayEndpoint::~RelayEndpoint() { state_->close(); }
std::uint16_t RelayEndpoint::port() const { return state_->port; }
bool RelayEndpoint::isOpen() const { return state_->isOpen(); }

void RelayEndpoint::checkUpstream(std::function<void(bool answers)> done) {
  state_->runBeside([state = state_.get(), done = std::move(done)] {
    done(answersAt(state->upstreamAddresses(), state->upstream, state->stop.get(), state->options.probeTimeout));
  });
}

ProxyRelay::ProxyRelay() : ProxyRelay(Options{::geteuid()}) {}

ProxyRelay::ProxyRelay(Options options) : options_(options), shared_(std::make_shared<RelayShared>()) {}

ProxyRelay::~ProxyRelay() {
  std::vector<std::shared_ptr<RelayEndpointState>> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : endpoints_)
      if (auto state = weak.lock()) open.push_back(std::move(state));
    endpoints_.clear();
  }
  for (const auto& state : open) state->close();
  // Connections end at the stop signal; give them a moment to close their sockets.
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait_for(lock, std::chrono::seconds(2), [&] { return shared_->activeConnections == 0; });
}

std::unique_ptr<RelayEndpoint> ProxyRelay::openEndpoint(const AuthProxy& upstream) {
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) throw std::system_error(errno, std::generic_category(), "relay socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1 only: no other host can reach an endpoint
  socklen_t length = sizeof address;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::system_error(errno, std::generic_category(), "relay listen");
  Fd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop) throw std::system_error(errno, std::generic_category(), "relay eventfd");

  auto state = std::make_shared<RelayEndpointState>(upstream, options_, shared_, std::move(listener), std::move(stop),
                                                    ntohs(address.sin_port));
  state->acceptor = std::thread([raw = state.get()] { raw->acceptLoop(); });
  {
    std::lock_guard lock(mutex_);
    std::erase_if(endpoints_, [](const auto& weak) { return weak.expired(); });
    endpoints_.push_back(state);
  }
  return std::make_unique<RelayEndpoint>(std::move(state));
}

std::size_t ProxyRelay::openEndpointCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& weak : endpoints_)
    if (auto state = weak.lock(); state && state->isOpen()) ++count;
  return count;
}

}  // namespace tamberlyne::proxy
