#include "proxy/RelaySockets.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "proxy/RelayRequest.h"

namespace tamberlyne::proxy::relay {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Fd reserveDescriptor() { return Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

bool isResourceShortage(const std::error_code& error) {
  const int value = error.value();
  return error.category() == asio::error::get_system_category() &&
         (value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM);
}

Task<Read> readSome(Socket& socket, std::string& buffer, Clock::time_point deadline) {
  std::error_code error;
  socket.non_blocking(true, error);
  for (;;) {
    // Wait first and read after, so that a connection that waits holds no buffer.
    const auto ready =
        co_await within(deadline, [&](auto token) { return socket.async_wait(Socket::wait_read, token); });
    if (!ready) co_return Read::timedOut;
    if (std::get<0>(*ready)) co_return Read::broken;
    const std::size_t available = std::max<std::size_t>(socket.available(error), 1);
    const std::size_t before = buffer.size();
    buffer.resize(before + std::min<std::size_t>(available, 64 * 1024));
    const std::size_t got = socket.read_some(asio::buffer(buffer.data() + before, buffer.size() - before), error);
    buffer.resize(before + got);
    if (error == asio::error::would_block || error == asio::error::try_again) continue;
    if (error == asio::error::eof) co_return Read::ended;
    if (error) co_return Read::broken;
    co_return Read::data;
  }
}

Task<HeadRead> readHead(Socket& socket, std::string& buffer, std::string& head, Clock::time_point deadline) {
  std::size_t searched = 0;
  for (;;) {
    const auto end = buffer.find("\r\n\r\n", searched > 3 ? searched - 3 : 0);
    if (end != std::string::npos) {
      if (end + 4 > kMaxRelayHeadBytes) co_return HeadRead::tooLarge;
      head = buffer.substr(0, end + 4);
      buffer.erase(0, end + 4);
      co_return HeadRead::ok;
    }
    if (buffer.size() >= kMaxRelayHeadBytes) co_return HeadRead::tooLarge;
    searched = buffer.size();
    const Read read = co_await readSome(socket, buffer, deadline);
    switch (read) {
      case Read::data: break;
      case Read::timedOut: co_return HeadRead::timedOut;
      default: co_return HeadRead::closed;
    }
  }
}

Task<bool> writeAll(Socket& socket, std::string_view data, Clock::time_point deadline) {
  if (data.empty()) co_return true;
  const auto written = co_await within(
      deadline, [&](auto token) { return asio::async_write(socket, asio::buffer(data), token); });
  co_return written && !std::get<0>(*written);
}

std::vector<RelayAddress> resolveUpstream(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  errno = 0;
  const int failed = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  const std::error_code cause(errno, asio::error::get_system_category());
  std::vector<RelayAddress> addresses;
  if (failed != 0) {
    // glibc answers a lookup it could not make for want of a descriptor (for the hosts file, or a socket to the
    // name server) as one that found no such name, with errno saying why.
    const bool noSuchName = failed == EAI_NONAME || failed == EAI_NODATA || failed == EAI_ADDRFAMILY;
    if (noSuchName && !isResourceShortage(cause)) return addresses;
    if (failed == EAI_SYSTEM || isResourceShortage(cause)) throw std::system_error(cause, "name lookup");
    throw std::runtime_error(std::string("name lookup: ") + ::gai_strerror(failed));
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (address->ai_addrlen > sizeof(sockaddr_storage)) continue;
    RelayAddress resolved;
    std::memcpy(&resolved.address, address->ai_addr, address->ai_addrlen);
    resolved.length = address->ai_addrlen;
    addresses.push_back(resolved);
  }
  return addresses;
}

Task<Reach> connectUpstream(Socket& socket, const std::vector<RelayAddress>& addresses, Fd& reserve,
                            Clock::time_point deadline) {
  // A new socket's descriptor until the socket has taken it. (At the top: GCC 12 miscompiles a coroutine whose nested
  // block holds a local across a co_await.)
  Fd fd;
  for (const auto& address : addresses) {
    asio::ip::tcp::endpoint endpoint;
    if (address.length > endpoint.capacity()) continue;
    std::memcpy(endpoint.data(), &address.address, address.length);
    endpoint.resize(address.length);
    std::error_code error;
    if (socket.is_open()) socket.close(error);
    reserve.reset();  // its descriptor is the one the socket takes now
    fd = Fd(::socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
      const std::error_code failed(errno, asio::error::get_system_category());
      co_return isResourceShortage(failed) ? Reach::noDescriptor : Reach::unreachable;
    }
    socket.assign(endpoint.protocol(), fd.get(), error);
    if (error) co_return Reach::unreachable;
    fd.release();  // the socket's now
    // The relay writes what it has read as soon as it has it; Nagle's wait would only hold a piece back.
    socket.set_option(asio::ip::tcp::no_delay(true), error);
    const auto connected =
        co_await within(deadline, [&](auto token) { return socket.async_connect(endpoint, token); });
    if (!connected) co_return Reach::unreachable;
    if (!std::get<0>(*connected)) co_return Reach::connected;
    if (std::get<0>(*connected) == asio::error::operation_aborted) co_return Reach::unreachable;
  }
  co_return Reach::unreachable;
}

namespace {

void closeBoth(Socket& client, Socket& upstream) {
  std::error_code ignored;
  client.close(ignored);
  upstream.close(ignored);
}

// What the two directions of a tunnel share: when either last moved (a tunnel is idle only when neither moves),
// and the signal that the direction carried by a coroutine of its own has ended.
struct Tunnel {
  explicit Tunnel(const asio::any_io_executor& executor) : ended(executor, Clock::time_point::max()) {}
  Clock::time_point lastMoved = Clock::now();
  asio::steady_timer ended;
  bool otherEnded = false;
  std::exception_ptr otherFailed;
};

// One direction of a tunnel. A break ends both directions (their sockets' waits are cancelled); the end of one is
// passed on as the other's write shutdown.
Task<void> carry(Socket& from, Socket& to, Tunnel& tunnel, std::chrono::milliseconds idle) {
  std::string data;
  for (;;) {
    const Read read = co_await readSome(from, data, tunnel.lastMoved + idle);
    if (read == Read::ended) {
      std::error_code ignored;
      to.shutdown(Socket::shutdown_send, ignored);
      co_return;
    }
    if (read == Read::timedOut && Clock::now() < tunnel.lastMoved + idle) continue;  // the other direction moved
    if (read != Read::data) break;
    tunnel.lastMoved = Clock::now();
    const bool written = co_await writeAll(to, data, tunnel.lastMoved + idle);
    if (!written) break;
    tunnel.lastMoved = Clock::now();
    data.clear();
    data.shrink_to_fit();
  }
  closeBoth(from, to);
}

Task<void> carryBeside(Socket& from, Socket& to, Tunnel& tunnel, std::chrono::milliseconds idle) {
  co_await carry(from, to, tunnel, idle);
  tunnel.otherEnded = true;
  tunnel.ended.cancel();
}

}  // namespace

Task<void> pump(Socket& client, Socket& upstream, std::chrono::milliseconds idle) {
  const auto executor = co_await asio::this_coro::executor;
  auto tunnel = std::make_shared<Tunnel>(executor);
  // One direction in a coroutine of its own, the other here; this one returns only after both have ended, so the
  // sockets outlive both. A direction that fails (an exception: no memory, say) ends the other as a break does, by
  // closing the sockets, and its failure is passed on once both have ended. (Not from destructors: when the loop
  // goes, it destroys the coroutines in no set order, and the sockets may be gone before a direction.)
  asio::co_spawn(executor, carryBeside(upstream, client, *tunnel, idle),
                 [tunnel, &client, &upstream](std::exception_ptr failure) {
                   if (failure) closeBoth(client, upstream);  // this one still waits for it to end
                   tunnel->otherFailed = failure;
                   tunnel->otherEnded = true;
                   tunnel->ended.cancel();
                 });
  std::exception_ptr failure;
  try {
    co_await carry(client, upstream, *tunnel, idle);
  } catch (...) {
    failure = std::current_exception();
    closeBoth(client, upstream);
  }
  while (!tunnel->otherEnded) {
    const auto waited = co_await tunnel->ended.async_wait(noThrow);
    static_cast<void>(waited);
  }
  if (!failure) failure = tunnel->otherFailed;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tamberlyne::proxy::relay
