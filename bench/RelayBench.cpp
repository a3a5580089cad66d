// The loopback relay on its own, side by side with the proxy it relays to: the time a request takes through the relay
// against the same request straight to the proxy, and what the relay holds (threads, descriptors, memory) while
// 1,000 tunnels through one endpoint sit idle. The proxy is a small stand-in in a child process, so every figure of
// this process is the relay's (and the clients' own sockets, which are subtracted). The idle tunnels go through two
// endpoints, 500 each (two tabs' worth: an endpoint serves at most 512 at once). Run by bench/run.sh --only relay.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "proxy/ProxyRelay.h"

namespace {

using Clock = std::chrono::steady_clock;
// Shared between two endpoints by the alternation further down, 500 through each.
constexpr int kIdleConnections = 1000;
// 20 rounds of 50 requests give each median 1000 samples, the count the table prints.
constexpr int kRounds = 20;
constexpr int kRequestsPerRound = 50;

// The idle tunnels need 1000 client sockets in this process plus the relay's own sockets, more
// than a low soft limit allows, so the soft limit is raised to the hard one.
void raiseDescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int listenOnLoopback(std::uint16_t& port) {
  // The zeroed port lets the kernel choose a free one, which getsockname reads back; the large
  // backlog keeps bursts of connections from waiting.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4096) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The stand-in proxy: a tunnel for CONNECT (then it echoes), a two-byte page for anything else (then it closes).
// One process with a poll loop serves every connection.
[[noreturn]] void serveProxy(int listener) {
  // head gathers the request bytes until the blank line that ends the headers; tunnel switches the
  // peer to echoing.
  struct Peer {
    int fd;
    std::string head;
    bool tunnel = false;
  };
  std::vector<Peer> peers;
  std::vector<pollfd> fds;
  char buffer[16 * 1024];
  for (;;) {
    // Rebuilt on every pass: the listener sits at index 0 and peer i at index i + 1, which is why
    // the loop below reads fds[i + 1].
    fds.assign(1, pollfd{listener, POLLIN, 0});
    for (const auto& peer : peers) fds.push_back({peer.fd, POLLIN, 0});
    // Waits with no timeout; an interrupted or failed poll simply retries.
    if (::poll(fds.data(), fds.size(), -1) <= 0) continue;
    // Only the peers copied into next survive the pass; a closed peer is dropped by not being
    // copied.
    std::vector<Peer> next;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      Peer& peer = peers[i];
      if (fds[i + 1].revents == 0) {
        next.push_back(std::move(peer));
        continue;
      }
      const ssize_t got = ::recv(peer.fd, buffer, sizeof buffer, 0);
      // 0 means the client closed and a negative value an error; either way the socket is closed.
      if (got <= 0) {
        ::close(peer.fd);
        continue;
      }
      if (peer.tunnel) {
        ::send(peer.fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
        next.push_back(std::move(peer));
        continue;
      }
      peer.head.append(buffer, static_cast<std::size_t>(got));
      if (peer.head.find("\r\n\r\n") == std::string::npos) {
        next.push_back(std::move(peer));
        continue;
      }
      // A CONNECT gets 200 and the peer then echoes, which sends tunnelRoundTrip's ping straight
      // back.
      if (peer.head.starts_with("CONNECT ")) {
        static const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        ::send(peer.fd, kEstablished, sizeof kEstablished - 1, MSG_NOSIGNAL);
        peer.tunnel = true;
        next.push_back(std::move(peer));
      } else {
        // The reply ends with ok and the socket closes, so the client's exchange sees its marker
        // or the end of the stream.
        static const char kPage[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(peer.fd, kPage, sizeof kPage - 1, MSG_NOSIGNAL);
        ::close(peer.fd);
      }
    }
    peers = std::move(next);
    // The new peer is accepted after the others were handled, so it is first polled on the next
    // pass, where the fds indexes are rebuilt to include it.
    if (fds[0].revents != 0) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // TCP_NODELAY keeps small replies from waiting on Nagle's algorithm, which would distort
        // the microsecond timings.
        peers.push_back({client, {}});
      }
    }
  }
}

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On failure the socket is closed and -1 returned; callers treat any negative value as no
  // connection.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` and reads until `until` is in what came back or the peer closes.
bool exchange(int fd, const std::string& request, const std::string& until) {
  // A partial send counts as failure.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string got;
  char buffer[4096];
  // Reads until the marker arrives or the peer closes or errs; only a seen marker counts as
  // success.
  while (got.find(until) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got.find(until) != std::string::npos;
}

// One plain-http request on a new connection, in microseconds.
double plainRequest(std::uint16_t port) {
  const auto start = Clock::now();
  const int fd = connectTo(port);
  const bool ok = fd >= 0 && exchange(fd, "GET http://site.invalid/ HTTP/1.1\r\nHost: site.invalid\r\n\r\n", "ok");
  if (fd >= 0) ::close(fd);
  // -1 marks a failed request in place of a time.
  if (!ok) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A tunnel opened and one round trip through it, in microseconds.
double tunnelRoundTrip(std::uint16_t port) {
  const auto start = Clock::now();
  const int fd = connectTo(port);
  // The tunnel counts as open once the reply's header end arrives; then ping must come back
  // through it.
  const bool ok = fd >= 0 && exchange(fd, "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n", "\r\n\r\n") &&
                  exchange(fd, "ping", "ping");
  if (fd >= 0) ::close(fd);
  if (!ok) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Takes the upper middle value: for 1000 samples index 500, the 501st smallest; an empty list
  // gives 0.
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Holdings {
  long threads = 0;
  long descriptors = 0;
  long rssKiB = 0;
  long pssKiB = 0;
};

// atol skips the blanks after the label; a missing file or line gives 0.
long fieldKiB(const char* path, const std::string& name) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line))
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
  return 0;
}

Holdings holdings() {
  Holdings now;
  // Each thread has one entry under task and each open descriptor one under fd; any descriptor the
  // listing itself holds shows in every snapshot alike and cancels out in the differences.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++now.threads;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++now.descriptors;
  now.rssKiB = fieldKiB("/proc/self/status", "VmRSS:");
  now.pssKiB = fieldKiB("/proc/self/smaps_rollup", "Pss:");
  return now;
}

}  // namespace

int main() {
  raiseDescriptorLimit();
  std::uint16_t proxyPort = 0;
  const int listener = listenOnLoopback(proxyPort);
  // The fork comes before the relay exists, so the child's figures do not mix with the relay's;
  // the child serves forever and never returns here.
  const pid_t proxy = ::fork();
  if (proxy == 0) serveProxy(listener);
  ::close(listener);

  tamberlyne::proxy::ProxyRelay relay;
  auto endpoint = relay.openEndpoint({tamberlyne::core::Uuid::random(), "127.0.0.1", proxyPort, "user", "secret"});
  if (!endpoint) {
    std::fprintf(stderr, "no endpoint\n");
    return 1;
  }
  const std::uint16_t relayPort = endpoint->port();
  // The second endpoint carries only the odd-numbered idle tunnels.
  auto second = relay.openEndpoint({tamberlyne::core::Uuid::random(), "127.0.0.1", proxyPort, "user", "secret"});
  if (!second) {
    std::fprintf(stderr, "no second endpoint\n");
    return 1;
  }

  // Warm both paths, then alternate rounds so that the machine's load falls on both alike.
  for (int i = 0; i < 50; ++i) plainRequest(proxyPort), plainRequest(relayPort);
  std::vector<double> direct, relayed, directTunnel, relayedTunnel;
  // Each round times all four kinds of request in turn, so slow spells of the machine fall on
  // every column.
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kRequestsPerRound; ++i) direct.push_back(plainRequest(proxyPort));
    for (int i = 0; i < kRequestsPerRound; ++i) relayed.push_back(plainRequest(relayPort));
    for (int i = 0; i < kRequestsPerRound; ++i) directTunnel.push_back(tunnelRoundTrip(proxyPort));
    for (int i = 0; i < kRequestsPerRound; ++i) relayedTunnel.push_back(tunnelRoundTrip(relayPort));
  }
  std::printf("### Relay: added time per request\n\n");
  std::printf("Medians of %d requests each, a new connection per request, proxy and relay on loopback.\n\n",
              kRounds * kRequestsPerRound);
  std::printf("| request | straight to the proxy | through the relay | added by the relay |\n|---|---|---|---|\n");
  std::printf("| plain http GET | %.0f us | %.0f us | %.0f us |\n", median(direct), median(relayed),
              median(relayed) - median(direct));
  std::printf("| tunnel opened, one round trip | %.0f us | %.0f us | %.0f us |\n\n", median(directTunnel),
              median(relayedTunnel), median(relayedTunnel) - median(directTunnel));

  // Idle tunnels: what the relay holds for them.
  const Holdings before = holdings();
  // The clients stay open so that the relay holds their tunnels idle while the snapshot is taken.
  std::vector<int> clients;
  for (int i = 0; i < kIdleConnections; ++i) {
    // Even-numbered tunnels go to the first endpoint and odd ones to the second: 500 each.
    const int fd = connectTo(i % 2 == 0 ? relayPort : second->port());
    // A tunnel that fails is reported and skipped, so clients.size() can fall below 1000, and the
    // table prints the count actually opened.
    if (fd < 0 || !exchange(fd, "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n", "\r\n\r\n")) {
      std::fprintf(stderr, "tunnel %d not opened\n", i);
      if (fd >= 0) ::close(fd);
      continue;
    }
    clients.push_back(fd);
  }
  const Holdings idle = holdings();
  for (const int fd : clients) ::close(fd);
  // After closing, polls every 50 ms for up to ten seconds until threads and descriptors drop back
  // to their earlier counts, then reports whatever remains.
  const auto released = Clock::now() + std::chrono::seconds(10);
  Holdings after = holdings();
  while ((after.descriptors > before.descriptors || after.threads > before.threads) && Clock::now() < released) {
    ::usleep(50'000);
    after = holdings();
  }
  std::printf("### Relay: %zu idle tunnels through two endpoints\n\n", clients.size());
  std::printf("What this process holds beyond its state before the tunnels; the clients' own sockets (one each) are "
              "taken off the descriptors.\n\n");
  std::printf("| | threads | descriptors | RSS | Pss |\n|---|---|---|---|---|\n");
  // Each open client socket is one descriptor of this process, so subtracting clients.size()
  // leaves what the relay holds for the tunnels.
  std::printf("| with the tunnels open | %ld | %ld | %.1f MiB | %.1f MiB |\n", idle.threads - before.threads,
              idle.descriptors - before.descriptors - static_cast<long>(clients.size()),
              (idle.rssKiB - before.rssKiB) / 1024.0, (idle.pssKiB - before.pssKiB) / 1024.0);
  // No subtraction here because the client sockets are closed by now.
  std::printf("| after they closed | %ld | %ld | %.1f MiB | %.1f MiB |\n", after.threads - before.threads,
              after.descriptors - before.descriptors, (after.rssKiB - before.rssKiB) / 1024.0,
              (after.pssKiB - before.pssKiB) / 1024.0);

  endpoint.reset();
  second.reset();
  ::kill(proxy, SIGTERM);
  ::waitpid(proxy, nullptr, 0);
  return 0;
}
