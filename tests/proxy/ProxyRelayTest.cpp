// The relay on real loopback sockets, against scripted pool proxies: what it carries, what the browser sees when the
// pool proxy refuses, dies or closes, who may connect, and how long an endpoint lives.
#include <arpa/inet.h>
#include <dirent.h>
#include <asio.hpp>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedProxy.h"
#include "TestSupport.h"
#include "core/Logger.h"
#include "proxy/LoopbackPeer.h"
#include "proxy/ProxyRelay.h"
#include "proxy/RelayRequest.h"

// Memory that runs out on one thread: while a FailingAllocations is in scope, every allocation of at least its size
// (and below its bound) on its thread fails (or only some of them: a number of them first succeed, and a number
// fail). Every other allocation of the test program is malloc's.
namespace {

std::atomic<std::thread::id> failingThread{};
std::atomic<std::size_t> failingFrom{SIZE_MAX};
std::atomic<std::size_t> failingBelow{SIZE_MAX};
std::atomic<int> allocationsToPass{0};
std::atomic<int> allocationsToFail{INT_MAX};
std::atomic<int> failedAllocations{0};

void* allocate(std::size_t size) {
  if (size >= failingFrom.load() && size < failingBelow.load() && std::this_thread::get_id() == failingThread.load()) {
    // Only the failing thread counts these down.
    if (allocationsToPass.load() > 0) {
      --allocationsToPass;
    } else if (allocationsToFail.load() > 0) {
      --allocationsToFail;
      ++failedAllocations;
      throw std::bad_alloc();
    }
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace tamberlyne::proxy {
namespace {

class FailingAllocations {
 public:
  FailingAllocations(std::thread::id thread, std::size_t from, int passing = 0, int failing = INT_MAX,
                     std::size_t below = SIZE_MAX)
      : before_(failedAllocations.load()) {
    allocationsToPass = passing;
    allocationsToFail = failing;
    failingThread = thread;
    failingBelow = below;
    failingFrom = from;
  }
  ~FailingAllocations() {
    failingFrom = SIZE_MAX;
    failingBelow = SIZE_MAX;
    failingThread = std::thread::id();
    allocationsToPass = 0;
    allocationsToFail = INT_MAX;
  }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  int failed() const { return failedAllocations.load() - before_; }

 private:
  int before_;
};

using testing::ScriptedProxy;

constexpr const char* kEstablished = "HTTP/1.1 200 Connection established\r\nProxy-Agent: scripted\r\n\r\n";

AuthProxy poolProxy(std::uint16_t port) { return {core::Uuid::random(), "127.0.0.1", port, "user", "secret"}; }

// What a lookup gives for a pool proxy on this machine.
RelayAddress loopbackAddress(std::uint16_t port) {
  RelayAddress address;
  auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address.address);
  ipv4->sin_family = AF_INET;
  ipv4->sin_port = htons(port);
  ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.length = sizeof(sockaddr_in);
  return address;
}

// A socket listening on a free port of 127.0.0.1, for a test that plays the pool proxy itself.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, SOMAXCONN);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A listening socket on 127.0.0.1 and a port of its own, whose address goes to `address`; -1 when it cannot listen.
int listenOnLoopback(sockaddr_in& address) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, SOMAXCONN) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return -1;
  }
  return listener;
}

class Client {
 public:
  explicit Client(std::uint16_t port, const char* address = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &target.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  }
  // The other end: the next connection a listener takes.
  struct AcceptedOn {
    int listener;
  };
  explicit Client(AcceptedOn accepted) : fd_(::accept(accepted.listener, nullptr, nullptr)), connected_(fd_ >= 0) {}
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& data) { ASSERT_EQ(::send(fd_, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size())); }
  void shutDownSending() { ASSERT_EQ(::shutdown(fd_, SHUT_WR), 0); }
  // Reads until `done` holds for what came, the peer closes, or 5 s pass.
  std::string readUntil(const std::function<bool(const std::string&)>& done) {
    std::string got;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pollfd reading{fd_, POLLIN, 0};
    while (!done(got) && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&reading, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string readAll() {
    return readUntil([](const std::string&) { return false; });
  }
  std::string readHead() {
    return readUntil([](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; });
  }
  bool closedByPeer() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

TEST(ProxyRelayTest, ATunnelCarriesBytesBothWaysAndOnlyTheRelaysCredentialsReachThePool) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  Client client(endpoint->port());
  ASSERT_TRUE(client.connected());
  client.send("CONNECT site.invalid:443 HTTP/1.1\r\nHost: site.invalid:443\r\n"
              "Proxy-Authorization: Basic ZXZpbDpldmls\r\n\r\n");
  EXPECT_EQ(client.readHead(), kTunnelEstablished);  // nothing of the pool proxy's own answer
  client.send("hello through the tunnel");
  EXPECT_EQ(client.readUntil([](const std::string& s) { return s.size() >= 24; }), "hello through the tunnel");
  ASSERT_EQ(pool.requestHeads().size(), 1u);
  EXPECT_EQ(pool.requestHeads()[0],
            "CONNECT site.invalid:443 HTTP/1.1\r\nHost: site.invalid:443\r\n"
            "Proxy-Authorization: " + basicCredentials(poolProxy(0)) + "\r\n\r\n");
}

TEST(ProxyRelayTest, APlainHttpRequestIsForwardedOnceAndItsConnectionCloses) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose,
                     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok");
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  Client client(endpoint->port());
  client.send("GET http://site.invalid/page HTTP/1.1\r\nHost: site.invalid\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_EQ(client.readAll(), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  EXPECT_TRUE(client.closedByPeer());
  ASSERT_EQ(pool.requestHeads().size(), 1u);
  EXPECT_EQ(pool.requestHeads()[0], "GET http://site.invalid/page HTTP/1.1\r\nHost: site.invalid\r\n"
                                    "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\nConnection: close\r\n\r\n");
}

// A client that shuts its sending side after its whole request has not left: it waits for the answer and gets it
// whole. (One that closes its socket has left: see the wedged proxy below.) The test plays the pool proxy, which has
// the whole request before the client shuts its side, and answers only after the relay has seen that.
TEST(ProxyRelayTest, AClientThatShutsItsSendingSideAfterItsRequestGetsTheWholeAnswer) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  const std::string okToClient = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  struct Case {
    std::string name;
    std::string request;
    std::string poolAnswer;
    std::string clientGets;
  };
  const Case cases[] = {
      {"a plain request", "GET http://site.invalid/ HTTP/1.1\r\n\r\n", ok, okToClient},
      {"a plain request with a body", "POST http://site.invalid/ HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", ok,
       okToClient},
      // The tunnel opens; the client's end then goes on to the proxy, and the proxy's back to the client.
      {"a tunnel", "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n", kEstablished, std::string(kTunnelEstablished)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listener pool;
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    Client client(endpoint->port());
    client.send(c.request);
    Client upstream(Client::AcceptedOn{pool.fd()});
    const std::string body = c.request.substr(c.request.find("\r\n\r\n") + 4);
    const std::string carried = upstream.readUntil([&](const std::string& s) {
      const auto end = s.find("\r\n\r\n");
      return end != std::string::npos && s.size() >= end + 4 + body.size();
    });
    ASSERT_EQ(carried.substr(carried.size() - body.size() - 4), "\r\n\r\n" + body);
    client.shutDownSending();
    // A relay that took that for leaving would close the proxy's connection now; give it the time to.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(upstream.readUntil([&](const std::string&) {
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    }),
              "");
    EXPECT_FALSE(upstream.closedByPeer());
    upstream.send(c.poolAnswer);
    upstream.shutDownSending();
    EXPECT_EQ(client.readAll(), c.clientGets);
    EXPECT_TRUE(client.closedByPeer());
  }
}

TEST(ProxyRelayTest, APlainWebSocketHandshakeReachesItsSiteThroughATunnel) {
  const std::string handshake =
      "GET ws://site.invalid/socket HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Proxy-Authorization: Basic ZXZpbA==\r\n\r\n";
  struct Case {
    std::string name;
    std::string siteAnswer;
    std::string clientGets;
  };
  const Case cases[] = {
      {"accepted: the connection is the WebSocket's",
       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
      {"refused by the site: the connection is not used again",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nKeep-Alive: timeout=5\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished, c.siteAnswer);
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    Client client(endpoint->port());
    client.send(handshake);
    // The client sees nothing of the tunnel's own answer, only the site's.
    EXPECT_EQ(client.readHead(), c.clientGets);
    ASSERT_EQ(pool.requestHeads().size(), 2u);
    EXPECT_EQ(pool.requestHeads()[0], "CONNECT site.invalid:80 HTTP/1.1\r\nHost: site.invalid:80\r\n"
                                      "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
    EXPECT_EQ(pool.requestHeads()[1], "GET /socket HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
  }
}

TEST(ProxyRelayTest, APoolProxyThatRefusesDiesOrClosesGetsTheRelaysOwnAnswer) {
  const testing::RefusingPort nowhere;
  const std::string tunnel = "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n";
  const std::string plain = "GET http://site.invalid/ HTTP/1.1\r\n\r\n";
  const std::string webSocket = "GET ws://site.invalid/ HTTP/1.1\r\nUpgrade: websocket\r\n\r\n";
  const std::string tinyproxyRefusal =
      "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Tinyproxy\"\r\nConnection: close\r\n\r\n";
  struct Case {
    std::string name;
    ScriptedProxy::Behaviour behaviour;
    std::string poolAnswer;
    bool deadPool;
    std::string request;
    std::string expected;
  };
  const Case cases[] = {
      {"tunnel, credentials refused with 407", ScriptedProxy::Behaviour::answerAndClose, ScriptedProxy::kChallenge,
       false, tunnel, relayAnswer(407, "http_request_denied")},
      {"tunnel, credentials refused with 401", ScriptedProxy::Behaviour::answerAndClose, tinyproxyRefusal, false,
       tunnel, relayAnswer(401, "http_request_denied")},
      {"tunnel, port not allowed", ScriptedProxy::Behaviour::answerAndClose, "HTTP/1.1 403 Forbidden\r\n\r\n", false,
       tunnel, relayAnswer(403, "destination_unavailable")},
      {"tunnel, pool proxy accepts and closes", ScriptedProxy::Behaviour::closeAtOnce, "", false, tunnel,
       relayAnswer(502, "connection_terminated")},
      {"tunnel, pool proxy dead", ScriptedProxy::Behaviour::closeAtOnce, "", true, tunnel,
       relayAnswer(502, "connection_refused")},
      {"plain, credentials refused with 407", ScriptedProxy::Behaviour::answerAndClose, ScriptedProxy::kChallenge,
       false, plain, relayAnswer(407, "http_request_denied")},
      {"plain, a 401 may be the site's and goes on", ScriptedProxy::Behaviour::answerAndClose, tinyproxyRefusal,
       false, plain,
       "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Tinyproxy\"\r\nConnection: close\r\n\r\n"},
      {"plain, pool proxy accepts and closes", ScriptedProxy::Behaviour::closeAtOnce, "", false, plain,
       relayAnswer(502, "connection_terminated")},
      {"plain, pool proxy dead", ScriptedProxy::Behaviour::closeAtOnce, "", true, plain,
       relayAnswer(502, "connection_refused")},
      {"websocket, credentials refused with 401", ScriptedProxy::Behaviour::answerAndClose, tinyproxyRefusal, false,
       webSocket, relayAnswer(401, "http_request_denied")},
      {"websocket, pool proxy accepts and closes", ScriptedProxy::Behaviour::closeAtOnce, "", false, webSocket,
       relayAnswer(502, "connection_terminated")},
      {"plain, an answer head with a bare LF", ScriptedProxy::Behaviour::answerAndClose,
       "HTTP/1.1 200 OK\r\nX-A: 1\nX-B: 2\r\n\r\n", false, plain, relayAnswer(502, "http_protocol_error")},
      {"plain, an answer head with a bare CR", ScriptedProxy::Behaviour::answerAndClose,
       "HTTP/1.1 200 OK\r\nX-A: 1\rX-B: 2\r\n\r\n", false, plain, relayAnswer(502, "http_protocol_error")},
      {"plain, an answer head with a NUL", ScriptedProxy::Behaviour::answerAndClose,
       std::string("HTTP/1.1 200 OK\r\nX-A: 1\0\r\n\r\n", 28), false, plain,
       relayAnswer(502, "http_protocol_error")},
      {"plain, an answer with two lengths", ScriptedProxy::Behaviour::answerAndClose,
       "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nok", false, plain,
       relayAnswer(502, "http_protocol_error")},
      {"tunnel, an answer that is no HTTP", ScriptedProxy::Behaviour::answerAndClose, "SSH-2.0-x\r\n\r\n", false,
       tunnel, relayAnswer(502, "http_protocol_error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(c.behaviour, c.poolAnswer);
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(c.deadPool ? nowhere.port() : pool.port()));
    Client client(endpoint->port());
    client.send(c.request);
    EXPECT_EQ(client.readAll(), c.expected);
    EXPECT_TRUE(client.closedByPeer());
  }
}

TEST(ProxyRelayTest, APlainRequestWhoseSiteHungUpThroughALiveProxyClosesWithoutAnAnswer) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::closeCarried);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  Client client(endpoint->port());
  client.send("GET http://site.invalid/ HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.readAll(), "");  // as the site left it: no answer, and nothing that blames the proxy
  EXPECT_TRUE(client.closedByPeer());
  const auto heads = pool.requestHeads();
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].rfind("GET http://site.invalid/ ", 0), 0u);
  EXPECT_EQ(heads[1].rfind("OPTIONS * HTTP/1.1\r\n", 0), 0u);  // the relay asked the proxy whether it is there
}

TEST(ProxyRelayTest, AProxyAnswersTheCheckOnlyWhenItIsThereAndSaysSomething) {
  const testing::RefusingPort nowhere;
  struct Case {
    const char* name;
    ScriptedProxy::Behaviour behaviour;
    bool deadPool;
    bool answers;
  };
  const Case cases[] = {
      {"asks for credentials", ScriptedProxy::Behaviour::answerAndClose, false, true},
      {"answers only requests for itself", ScriptedProxy::Behaviour::closeCarried, false, true},
      {"accepts and closes", ScriptedProxy::Behaviour::closeAtOnce, false, false},
      {"gone", ScriptedProxy::Behaviour::closeAtOnce, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(c.behaviour);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    EXPECT_EQ(upstreamAnswers(poolProxy(c.deadPool ? nowhere.port() : pool.port()), stop, std::chrono::seconds(5)),
              c.answers);
    for (const auto& head : pool.requestHeads()) {
      EXPECT_EQ(head.rfind("OPTIONS * HTTP/1.1\r\n", 0), 0u);
      EXPECT_EQ(head.find("Proxy-Authorization"), std::string::npos);  // the check needs no credentials
    }
    ::close(stop);
  }
}

TEST(ProxyRelayTest, AnEndpointChecksItsProxyOffTheCallersThreadAndGivesUpWhenItCloses) {
  ScriptedProxy live(ScriptedProxy::Behaviour::answerAndClose);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(live.port()));
  std::promise<bool> answered;
  endpoint->checkUpstream([&](bool answers) { answered.set_value(answers); });
  auto result = answered.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(result.get());

  // A proxy that takes the check and never answers: only closing the endpoint ends the check (its time-out is far).
  ScriptedProxy silent(ScriptedProxy::Behaviour::answerAndEcho, "");
  ProxyRelay::Options slowToGiveUp{::geteuid()};
  slowToGiveUp.probeTimeout = std::chrono::seconds(600);
  ProxyRelay patient(slowToGiveUp);
  auto waiting = patient.openEndpoint(poolProxy(silent.port()));
  std::promise<bool> given;
  waiting->checkUpstream([&](bool answers) { given.set_value(answers); });
  for (int i = 0; i < 500 && silent.requestCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(silent.requestCount(), 1);
  waiting.reset();
  auto gaveUp = given.get_future();
  ASSERT_EQ(gaveUp.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(gaveUp.get());
}

// A proxy that answers a TRACE itself (as Max-Forwards: 0 asks) would echo the request, our credentials included:
// TRACE and TRACK get the relay's own answer, like anything a proxy client would not send.
TEST(ProxyRelayTest, RequestsThatAreNotAProxyClientsNeverReachThePool) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, "HTTP/1.1 200 OK\r\nContent-Type: message/http\r\n\r\n");
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  const std::string notAProxyRequest = relayAnswer(400, "http_request_error");
  const std::string echoRefused = relayAnswer(405, "http_request_denied");
  for (const auto& [request, answer] : std::vector<std::pair<std::string, std::string>>{
           {"GET /page HTTP/1.1\r\nHost: site.invalid\r\n\r\n", notAProxyRequest},
           {"GET https://site.invalid/ HTTP/1.1\r\n\r\n", notAProxyRequest},
           {"\x16\x03\x01\x02\x01\r\n\r\n", notAProxyRequest},
           {"TRACE http://site.invalid/ HTTP/1.1\r\nMax-Forwards: 0\r\n\r\n", echoRefused},
           {"TRACK http://site.invalid/ HTTP/1.1\r\nMax-Forwards: 0\r\n\r\n", echoRefused}}) {
    Client client(endpoint->port());
    client.send(request);
    EXPECT_EQ(client.readAll(), answer) << request;
    EXPECT_TRUE(client.closedByPeer()) << request;
  }
  Client oversized(endpoint->port());
  oversized.send("CONNECT site.invalid:443 HTTP/1.1\r\nX-Long: " + std::string(kMaxRelayHeadBytes, 'a'));
  EXPECT_EQ(oversized.readAll(), relayAnswer(431, "http_request_error"));
  EXPECT_EQ(pool.connectionCount(), 0);
}

TEST(ProxyRelayTest, AHeadMayBeAsLongAsTheLimitAndNoLonger) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  const auto headOf = [](std::size_t size) {
    const std::string start = "CONNECT site.invalid:443 HTTP/1.1\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
  };
  Client atLimit(endpoint->port());
  atLimit.send(headOf(kMaxRelayHeadBytes));
  EXPECT_EQ(atLimit.readHead(), kTunnelEstablished);
  Client over(endpoint->port());
  over.send(headOf(kMaxRelayHeadBytes + 1));
  EXPECT_EQ(over.readAll(), relayAnswer(431, "http_request_error"));
}

// An interim answer goes on to the client, but the final answer behind it is filtered like any: a 407 with its
// challenge, from the pool proxy or a site, becomes the relay's own answer.
TEST(ProxyRelayTest, NoProxyChallengeReachesTheClientBehindAnInterimAnswer) {
  const std::string challenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"site\"\r\n"
      "Content-Length: 0\r\n\r\n";
  struct Case {
    std::string name;
    std::string request;
    std::string poolAnswer;
    std::string siteAnswer;
    std::string clientGets;
  };
  const Case cases[] = {
      {"plain request: 100 Continue, then 407", "GET http://site.invalid/ HTTP/1.1\r\n\r\n",
       "HTTP/1.1 100 Continue\r\n\r\n" + challenge, "",
       "HTTP/1.1 100 Continue\r\n\r\n" + relayAnswer(407, "http_request_denied")},
      {"plain request: 103 with a challenge, then 200", "GET http://site.invalid/ HTTP/1.1\r\n\r\n",
       "HTTP/1.1 103 Early Hints\r\nProxy-Authenticate: Basic realm=x\r\nLink: </s.css>\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "",
       "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
      {"plain WebSocket handshake: the site's 100, then 407",
       "GET ws://site.invalid/ HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", kEstablished,
       "HTTP/1.1 100 Continue\r\n\r\n" + challenge,
       "HTTP/1.1 100 Continue\r\n\r\n" + relayAnswer(407, "http_request_denied")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(c.siteAnswer.empty() ? ScriptedProxy::Behaviour::answerAndClose
                                            : ScriptedProxy::Behaviour::answerAndEcho,
                       c.poolAnswer, c.siteAnswer);
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    Client client(endpoint->port());
    client.send(c.request);
    const std::string got = client.readAll();
    EXPECT_EQ(got, c.clientGets);
    EXPECT_EQ(got.find("Proxy-Authenticate"), std::string::npos);
  }
}

// Whatever a client sends after its request (a pipelined request, the bytes after a refused upgrade or tunnel)
// never reaches the pool proxy: with the client's own credentials in it, it would go out unfiltered.
TEST(ProxyRelayTest, NothingAfterTheRequestReachesThePool) {
  const std::string second =
      "GET http://other.invalid/ HTTP/1.1\r\nProxy-Authorization: Basic ZXZpbDpldmls\r\n\r\n";
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  const std::string okToClient = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  struct Case {
    std::string name;
    std::string sent;
    std::string poolAnswer;
    std::string clientGets;
  };
  const Case cases[] = {
      {"after a request without a body", "GET http://site.invalid/ HTTP/1.1\r\n\r\n" + second, ok, okToClient},
      {"after a body of a length", "POST http://site.invalid/ HTTP/1.1\r\nContent-Length: 2\r\n\r\nab" + second, ok,
       okToClient},
      {"after a chunked body",
       "POST http://site.invalid/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n" + second, ok,
       okToClient},
      {"after a refused upgrade",
       "GET http://site.invalid/ HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n" + second,
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"after a refused tunnel", "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n" + second, ScriptedProxy::kChallenge,
       relayAnswer(407, "http_request_denied")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pool proxy reads a second request after its answer if one comes.
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, c.poolAnswer, ok);
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    Client client(endpoint->port());
    client.send(c.sent);
    EXPECT_EQ(client.readAll(), c.clientGets);
    EXPECT_TRUE(client.closedByPeer());
    // (A chunked body's last chunk ends in a blank line, which the scripted proxy takes for the end of a head.)
    for (const auto& head : pool.requestHeads()) EXPECT_EQ(head.find("other.invalid"), std::string::npos) << head;
    EXPECT_GE(pool.requestCount(), 1);
  }
}

// A proxy that takes a plain request and never answers: the load ends at the deadline with the relay's answer (a
// proxy failure for the tab), and a client that leaves first frees the proxy's connection at once.
TEST(ProxyRelayTest, AWedgedProxyEndsAPlainRequestAtItsDeadlineAndALeavingClientIsNoticed) {
  ScriptedProxy wedged(ScriptedProxy::Behaviour::answerAndEcho, "");  // one connection at a time, never answers
  ProxyRelay::Options quick{::geteuid()};
  quick.headTimeout = std::chrono::milliseconds(200);
  ProxyRelay relay(quick);
  auto endpoint = relay.openEndpoint(poolProxy(wedged.port()));
  Client client(endpoint->port());
  client.send("GET http://site.invalid/ HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.readAll(), relayAnswer(504, "connection_timeout"));

  ProxyRelay::Options patientOptions{::geteuid()};
  patientOptions.headTimeout = std::chrono::seconds(600);
  ProxyRelay patient(patientOptions);
  auto patientEndpoint = patient.openEndpoint(poolProxy(wedged.port()));
  const auto waitForRequests = [&](int count) {
    for (int i = 0; i < 500 && wedged.requestCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return wedged.requestCount();
  };
  {
    Client leaving(patientEndpoint->port());
    leaving.send("GET http://site.invalid/ HTTP/1.1\r\n\r\n");
    ASSERT_EQ(waitForRequests(2), 2);
  }
  // The proxy serves one connection at a time: it sees the next request only once the relay has let go of the one
  // whose client left.
  Client next(patientEndpoint->port());
  next.send("GET http://site.invalid/next HTTP/1.1\r\n\r\n");
  EXPECT_EQ(waitForRequests(3), 3);
}

// Whether a thread of this process waits for events with nothing else to do: blocked in epoll_wait for longer than
// a poll, which Asio's loop does only once no handler is left to run.
bool waitsForEvents(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  std::string descriptor;
  std::string events;
  std::string count;
  std::string timeout;
  file >> number >> descriptor >> events >> count >> timeout;
#ifdef SYS_epoll_wait  // (not on every architecture: some have only epoll_pwait)
  if (number == SYS_epoll_wait) return timeout != "0x0";
#endif
  return number == SYS_epoll_pwait && timeout != "0x0";
}

// The relay's I/O thread (an endpoint's check of its proxy answers there), once it has done what the check left
// running after its answer: an allocation made to fail next on that thread is the next connection's.
std::thread::id ioThreadOf(RelayEndpoint& endpoint) {
  std::promise<std::pair<std::thread::id, pid_t>> thread;
  endpoint.checkUpstream([&](bool) { thread.set_value({std::this_thread::get_id(), ::gettid()}); });
  const auto [id, kernelId] = thread.get_future().get();
  for (int i = 0; i < 500 && !waitsForEvents(kernelId); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(waitsForEvents(kernelId)) << "the relay's thread never came to rest";
  return id;
}

// A check of the pool proxy that fails on its way (memory runs out for its copy of the proxy's addresses) still
// answers, that the proxy could not be reached, even when the line that logs its failure cannot be written either:
// whoever asked is not left waiting for ever, and the relay goes on.
TEST(ProxyRelayTest, ACheckThatFailsOnItsWayAnswersThatTheProxyCannotBeReached) {
  for (const bool logFails : {false, true}) {
    SCOPED_TRACE(logFails ? "its log line fails too" : "logged");
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose);
    ProxyRelay::Options options{::geteuid()};
    options.resolve = [](const std::string&, std::uint16_t port) {
      return std::vector<RelayAddress>(200, loopbackAddress(port));
    };
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    ASSERT_TRUE(endpoint);
    const auto ioThread = ioThreadOf(*endpoint);
    auto answered = std::make_shared<std::promise<bool>>();
    auto answer = answered->get_future();
    {
      // (A line that cannot be written stands for one that memory ran out for.)
      const auto previousSink = core::setLogSink([ioThread, logFails](std::string_view line) {
        if (logFails && std::this_thread::get_id() == ioThread) throw std::bad_alloc();
        std::cerr << line << '\n';
      });
      const FailingAllocations failing(ioThread, 16 * 1024);
      endpoint->checkUpstream([answered](bool answers) { answered->set_value(answers); });
      const auto status = answer.wait_for(std::chrono::seconds(5));
      const int failed = failing.failed();
      core::setLogSink(previousSink);
      ASSERT_EQ(status, std::future_status::ready) << "the check never answered";
      EXPECT_GT(failed, 0) << "it did fail on its way";
    }
    EXPECT_FALSE(answer.get());
    // The endpoint goes on: the next check reaches the proxy.
    std::promise<bool> next;
    endpoint->checkUpstream([&](bool answers) { next.set_value(answers); });
    EXPECT_TRUE(next.get_future().get());
  }
}

// A connection that fails halfway (memory runs out for a buffer of it, for its copy of the pool proxy's addresses, for
// taking it on, or for starting it) ends, and leaves nothing behind that is still in use: no watch on its client, no
// other direction of its tunnel, no place among its endpoint's connections, no wait for a lookup that its endpoint's
// close would reach (the sanitizers see that one), and no accepted descriptor without an owner: its client sees it
// end. The next connection is served as usual.
TEST(ProxyRelayTest, AConnectionThatFailsHalfwayEndsAndLeavesNothingInUse) {
  constexpr std::size_t kLarge = 16 * 1024;  // every allocation of this size or more fails; no head of these is as large
  const std::string bytes(256 * 1024, 'x');
  enum class Failure {
    largeAllocation,  // every allocation of kLarge bytes or more on the relay's thread
    accepting,        // one allocation on the relay's thread, the first after `allocationsBefore`
    cannotStart,
  };
  struct Case {
    std::string name;
    Failure failure;
    ScriptedProxy::Behaviour behaviour;
    std::string poolAnswer;
    std::string siteAnswer;
    std::string request;
    std::string throughTunnel;  // what the client sends once its tunnel is open
    std::optional<int> poolAddresses;  // with a number, the pool proxy's host resolves to that many addresses
    int allocationsBefore = 0;
  };
  const std::string plainRequest = "GET http://site.invalid/ HTTP/1.1\r\n\r\n";
  const std::string plainAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  const Case cases[] = {
      {"reading the answer while the client is watched", Failure::largeAllocation,
       ScriptedProxy::Behaviour::answerAndClose,
       "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(40 * 1024, 'a') + "\r\nContent-Length: 0\r\n\r\n", "", plainRequest,
       ""},
      {"carrying the client's bytes through a tunnel", Failure::largeAllocation,
       ScriptedProxy::Behaviour::answerAndEcho, kEstablished, "", "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n", bytes},
      {"carrying the site's bytes through a tunnel", Failure::largeAllocation, ScriptedProxy::Behaviour::answerAndEcho,
       kEstablished, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes,
       "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nHost: site.invalid\r\n\r\n"},
      {"copying the pool proxy's addresses", Failure::largeAllocation, ScriptedProxy::Behaviour::answerAndClose,
       plainAnswer, "", plainRequest, "", 200},
      {"allocating the accepted connection", Failure::accepting, ScriptedProxy::Behaviour::answerAndClose, plainAnswer,
       "", plainRequest, "", std::nullopt, 0},
      // (No address: the check below opens no socket, whose freed record Asio would reuse for the connection's socket
      // instead of allocating one.)
      {"registering the accepted connection's socket", Failure::accepting, ScriptedProxy::Behaviour::answerAndClose,
       plainAnswer, "", plainRequest, "", 0, 1},
      {"starting", Failure::cannotStart, ScriptedProxy::Behaviour::answerAndClose, plainAnswer, "", plainRequest, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(c.behaviour, c.poolAnswer, c.siteAnswer);
    std::atomic<int> startsToFail = c.failure == Failure::cannotStart ? 1 : 0;
    ProxyRelay::Options options{::geteuid()};
    options.maxConnections = 1;  // a place left taken keeps every later connection waiting
    options.startingConnection = [&startsToFail] {
      if (startsToFail.fetch_sub(1) > 0) throw std::bad_alloc();
    };
    if (c.poolAddresses) {
      options.resolve = [count = *c.poolAddresses](const std::string&, std::uint16_t port) {
        return std::vector<RelayAddress>(static_cast<std::size_t>(count), loopbackAddress(port));
      };
    }
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    ASSERT_TRUE(endpoint);
    // (The relay's thread has nothing to do once the check has answered: it waits for the next connection.)
    const auto ioThread = ioThreadOf(*endpoint);
    {
      const FailingAllocations failing = [&] {
        switch (c.failure) {
          case Failure::largeAllocation: return FailingAllocations(ioThread, kLarge);
          case Failure::accepting: return FailingAllocations(ioThread, 0, c.allocationsBefore, 1);
          case Failure::cannotStart: break;
        }
        return FailingAllocations(ioThread, SIZE_MAX);
      }();
      Client client(endpoint->port());
      client.send(c.request);
      if (!c.throughTunnel.empty()) {
        ASSERT_EQ(client.readHead(), kTunnelEstablished);
        client.send(c.throughTunnel);
      }
      const std::string got = client.readAll();
      EXPECT_TRUE(client.closedByPeer());  // the connection ended, both ways
      // A connection that fails before it starts is never served: one that was, failed elsewhere.
      if (c.failure != Failure::largeAllocation) {
        EXPECT_EQ(got, "");
      }
      // It did fail where it should.
      if (c.failure == Failure::accepting) EXPECT_EQ(failing.failed(), 1);
      else if (c.failure == Failure::largeAllocation) EXPECT_GT(failing.failed(), 0);
      else EXPECT_LT(startsToFail, 1);
    }
    Client next(endpoint->port());
    next.send("GET /not-for-a-proxy HTTP/1.1\r\n\r\n");
    EXPECT_EQ(next.readAll(), relayAnswer(400, "http_request_error"));
  }
}

// A connection that cannot be taken on for want of memory, even for the line that logs it, is refused alone: the
// endpoint goes on. Anything else thrown as one is taken on ends the listener: the endpoint then says it is not open,
// its check answers that its proxy cannot be reached (the tab shows that, instead of connections that are refused),
// and closing it later is safe (the sanitizers see a listener or a timer of the ended loop's that is reached).
TEST(ProxyRelayTest, AnEndpointWhoseListenerEndsSaysSoAndOneThatRefusesAConnectionGoesOn) {
  struct Unforeseen {};
  struct Case {
    const char* name;
    int failingAllocations;  // on the relay's thread as the connection is taken on
    bool startThrowsUnforeseen;
    bool goesOn;
  };
  const Case cases[] = {
      {"no memory for the connection nor for its log line", 2, false, true},
      {"something unforeseen thrown", 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose);
    std::atomic<bool> throwOnStart = c.startThrowsUnforeseen;
    ProxyRelay::Options options{::geteuid()};
    options.startingConnection = [&throwOnStart] {
      if (throwOnStart.exchange(false)) throw Unforeseen{};
    };
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    ASSERT_TRUE(endpoint);
    const auto ioThread = ioThreadOf(*endpoint);
    {
      const FailingAllocations failing(ioThread, c.failingAllocations > 0 ? 0 : SIZE_MAX, 0, c.failingAllocations);
      Client refused(endpoint->port());
      refused.send("GET /not-for-a-proxy HTTP/1.1\r\n\r\n");
      EXPECT_EQ(refused.readAll(), "");
      EXPECT_TRUE(refused.closedByPeer());
      EXPECT_EQ(failing.failed(), c.failingAllocations);
    }
    for (int i = 0; i < 500 && endpoint->isOpen() != c.goesOn; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(endpoint->isOpen(), c.goesOn);
    std::promise<bool> checked;
    endpoint->checkUpstream([&](bool answers) { checked.set_value(answers); });
    EXPECT_EQ(checked.get_future().get(), c.goesOn);
    Client next(endpoint->port());
    EXPECT_EQ(next.connected(), c.goesOn);
    if (c.goesOn) {
      next.send("GET /not-for-a-proxy HTTP/1.1\r\n\r\n");
      EXPECT_EQ(next.readAll(), relayAnswer(400, "http_request_error"));
    }
    endpoint.reset();
  }
}

// Checks still in flight when the relay is destroyed are answered, that the proxy cannot be reached, even one that
// the relay's loop stops before resuming: the first check to resume holds the loop until the relay has stopped it.
TEST(ProxyRelayTest, ChecksInFlightWhenTheRelayIsDestroyedAreAnswered) {
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    std::promise<bool> answers[2];
  };
  const auto held = std::make_shared<Held>();
  // It takes one check and never answers; the other waits to be taken.
  ScriptedProxy silent(ScriptedProxy::Behaviour::answerAndEcho, "");
  ProxyRelay::Options slowToGiveUp{::geteuid()};
  slowToGiveUp.probeTimeout = std::chrono::seconds(600);
  auto relay = std::make_unique<ProxyRelay>(slowToGiveUp);
  auto endpoint = relay->openEndpoint(poolProxy(silent.port()));
  ASSERT_TRUE(endpoint);
  for (int i = 0; i < 2; ++i) {
    endpoint->checkUpstream([held, i](bool answered) {
      std::unique_lock lock(held->mutex);
      if (!std::exchange(held->holding, true)) {
        held->changed.notify_all();
        held->changed.wait_for(lock, std::chrono::seconds(10), [&] { return held->released; });
      }
      held->answers[i].set_value(answered);
    });
  }
  for (int i = 0; i < 500 && silent.requestCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(silent.requestCount(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // for the other check to send its request too
  std::thread destroying([&] { relay.reset(); });
  {
    std::unique_lock lock(held->mutex);
    held->changed.wait_for(lock, std::chrono::seconds(10), [&] { return held->holding; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for the relay to stop its loop meanwhile
  {
    std::lock_guard lock(held->mutex);
    held->released = true;
    held->changed.notify_all();
  }
  destroying.join();
  for (auto& answer : held->answers) {
    auto answered = answer.get_future();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "a check was never answered";
    EXPECT_FALSE(answered.get());
  }
}

// At its cap an endpoint accepts no more: the next connection waits until one ends.
TEST(ProxyRelayTest, AnEndpointServesAtMostItsCapAndTheNextWaitsItsTurn) {
  const testing::RefusingPort nowhere;
  ProxyRelay::Options capped{::geteuid()};
  capped.maxConnections = 2;
  ProxyRelay relay(capped);
  auto endpoint = relay.openEndpoint(poolProxy(nowhere.port()));
  auto first = std::make_unique<Client>(endpoint->port());
  Client second(endpoint->port());
  Client third(endpoint->port());  // queued by the kernel, not yet taken
  ASSERT_TRUE(third.connected());
  third.send("GET /not-for-a-proxy HTTP/1.1\r\n\r\n");
  EXPECT_EQ(third.readUntil([start = std::chrono::steady_clock::now()](const std::string&) {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
  }),
            "");
  first.reset();
  EXPECT_EQ(third.readAll(), relayAnswer(400, "http_request_error"));
}

std::size_t openDescriptors() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Counts the process's threads through a listing kept open, so that counting takes no descriptor: the table may be
// full when it counts.
class ThreadCounter {
 public:
  ThreadCounter() : tasks_(::opendir("/proc/self/task")) {}
  ~ThreadCounter() {
    if (tasks_ != nullptr) ::closedir(tasks_);
  }
  ThreadCounter(const ThreadCounter&) = delete;
  ThreadCounter& operator=(const ThreadCounter&) = delete;
  std::size_t count() {
    if (tasks_ == nullptr) return 0;
    ::rewinddir(tasks_);
    std::size_t threads = 0;
    while (const dirent* entry = ::readdir(tasks_))
      if (entry->d_name[0] != '.') ++threads;
    return threads;
  }

 private:
  DIR* tasks_;
};

// For a test that takes every descriptor. The sanitizers test whether memory is readable through a pipe of their
// own, which cannot open while every descriptor is taken: they would report their own failure as a fault of any
// object checked meanwhile (an error category's, say), and their pipe, open for a moment on another thread, is
// counted among the test's descriptors.
#ifdef __SANITIZE_ADDRESS__
#define SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE() \
  GTEST_SKIP() << "takes every descriptor, which the sanitizers' own checks need"
#else
#define SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE() static_cast<void>(0)
#endif

// Restores the descriptor limit it lowered.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// A pool proxy in a process of its own, so that it takes none of the relay's descriptors: it answers each request
// head with `answer`, then closes, or with `holdOpen` keeps the connection (a tunnel) until the relay closes it. It
// tells the parent of each connection through a pipe.
class ChildProxy {
 public:
  ChildProxy(const std::string& answer, bool holdOpen) {
    sockaddr_in address{};
    const int listener = listenOnLoopback(address);
    int told[2];
    if (listener < 0 || ::pipe2(told, O_CLOEXEC) != 0) throw std::runtime_error("child proxy could not listen");
    port_ = ntohs(address.sin_port);
    pid_ = ::fork();
    if (pid_ == 0) serve(listener, told[1], answer.data(), answer.size(), holdOpen);
    ::close(listener);
    ::close(told[1]);
    told_ = told[0];
    ::fcntl(told_, F_SETFL, O_NONBLOCK);
  }
  ~ChildProxy() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(told_);
  }
  ChildProxy(const ChildProxy&) = delete;
  ChildProxy& operator=(const ChildProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // Connections it has taken so far.
  int connectionCount() {
    char buffer[512];
    for (ssize_t got; (got = ::read(told_, buffer, sizeof buffer)) > 0;) connections_ += static_cast<int>(got);
    return connections_;
  }

 private:
  // Only async-signal-safe calls and no allocation: the parent has threads.
  [[noreturn]] static void serve(int listener, int told, const char* answer, std::size_t length, bool holdOpen) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    constexpr std::size_t kMost = 2048;
    static pollfd watched[kMost];
    static std::size_t matched[kMost];  // how much of a head's blank line has come
    static constexpr char kEnd[] = "\r\n\r\n";
    watched[0] = {listener, POLLIN, 0};
    std::size_t count = 1;
    for (;;) {
      if (::poll(watched, count, -1) <= 0) continue;
      if ((watched[0].revents & POLLIN) != 0 && count < kMost) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (client >= 0) {
          static_cast<void>(::write(told, "c", 1));  // before it answers: the parent has heard by the answer
          watched[count] = {client, POLLIN, 0};
          matched[count++] = 0;
        }
      }
      for (std::size_t i = count - 1; i >= 1; --i) {
        if (watched[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = ::recv(watched[i].fd, buffer, sizeof buffer, 0);
        bool done = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
        for (ssize_t at = 0; at < got && matched[i] < 4; ++at) {
          matched[i] = buffer[at] == kEnd[matched[i]] ? matched[i] + 1 : buffer[at] == '\r';
          if (matched[i] == 4) {
            static_cast<void>(::send(watched[i].fd, answer, length, MSG_NOSIGNAL));
            done = done || !holdOpen;
          }
        }
        if (done) {
          ::close(watched[i].fd);
          watched[i] = watched[--count];
          matched[i] = matched[count];
        }
      }
    }
  }

  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int told_ = -1;
  int connections_ = 0;
};

// What one page opened at once, on one endpoint, under a descriptor limit that clients and relay share here: every
// request is answered (a shortage of descriptors makes the relay wait, it never gives up or ends the program), none
// is taken for another user's, no thread is started for it, and every descriptor is given back afterwards. Tunnels
// that stay open fill the table: the clients' 512 and the relay's two for each (its client's and its pool proxy's)
// do not fit, so connections wait for descriptors that others give back, their owner checks included. (The pool
// proxy runs in a process of its own, as a real one does: one in this process would wait for the same descriptors
// as the connections waiting for its answers.)
TEST(ProxyRelayTest, APageSizedBurstUnderADescriptorLimitIsServedAndReleased) {
  SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE();
  struct Case {
    const char* name;
    rlim_t limit;
    int connections;
    std::string request;
    std::string poolAnswer;
    bool tunnel;  // the pool proxy keeps the connection until the relay closes it
    std::string answer;
  };
  const Case cases[] = {
      {"500 plain requests under the usual limit of 1,024", 1024, 500,
       "GET http://site.invalid/ HTTP/1.1\r\nHost: site.invalid\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
      {"512 tunnels at 1,023, each open until its client has its answer", 1023, 512,
       "CONNECT site.invalid:443 HTTP/1.1\r\nHost: site.invalid:443\r\n\r\n", kEstablished, true,
       std::string(kTunnelEstablished)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProxy pool(c.poolAnswer, c.tunnel);
    DescriptorLimit limit(c.limit);
    ProxyRelay relay;
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    ASSERT_TRUE(endpoint);
    ThreadCounter threads;
    const std::size_t descriptorsBefore = openDescriptors();
    const std::size_t threadsBefore = threads.count();
    ASSERT_GT(threadsBefore, 0u);

    // The clients' sockets first, so that the relay's share of the table is what is left.
    std::vector<int> clients;
    for (int i = 0; i < c.connections; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      clients.push_back(fd);
    }
    // The relay takes two descriptors for each connection: with an even number left it ends with none free, as in
    // a full table, rather than with one.
    const int padding = (c.limit - openDescriptors()) % 2 != 0 ? ::dup(clients.back()) : -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(endpoint->port());
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const int fd : clients) {
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
      ASSERT_EQ(::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.request.size()));
    }
    EXPECT_EQ(threads.count(), threadsBefore);

    int answered = 0;
    for (const int fd : clients) {
      std::string got;
      char buffer[256];
      pollfd reading{fd, POLLIN, 0};
      while (got.size() < c.answer.size() && ::poll(&reading, 1, 60'000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
      }
      if (got == c.answer) ++answered;
      ::close(fd);
    }
    EXPECT_EQ(answered, c.connections);
    EXPECT_EQ(pool.connectionCount(), c.connections);
    EXPECT_EQ(relay.refusedConnectionCount(), 0u);
    if (padding >= 0) ::close(padding);
    for (int i = 0; i < 500 && openDescriptors() > descriptorsBefore; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(threads.count(), threadsBefore);
  }
}

// A connection of this program's user that the relay can take only into a full table (its own descriptor and the
// one kept for its pool proxy's socket are the last two) is still checked, served, and never taken for another
// user's: checking its owner needs no descriptor of its own.
TEST(ProxyRelayTest, AnOwnConnectionTakenIntoAFullTableIsServed) {
  SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE();
  ChildProxy pool(kEstablished, true);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  ASSERT_TRUE(endpoint);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(endpoint->port());
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  {
    DescriptorLimit limit(openDescriptors() + 16);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    // Queued by the kernel; the relay waits for descriptors to take it.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
    const std::string request = "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ::close(fillers.back());
    fillers.pop_back();
    ::close(fillers.back());
    fillers.pop_back();
    char buffer[256];
    pollfd reading{client, POLLIN, 0};
    while (got.size() < kTunnelEstablished.size() && ::poll(&reading, 1, 10'000) > 0) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    for (const int fd : fillers) ::close(fd);
  }
  EXPECT_EQ(got, kTunnelEstablished);
  EXPECT_EQ(relay.refusedConnectionCount(), 0u);
  EXPECT_EQ(pool.connectionCount(), 1);
  ::close(client);
}

// An endpoint that cannot be opened (no descriptor left) is none, and the program goes on; once descriptors are
// free again, endpoints open.
TEST(ProxyRelayTest, AnEndpointThatCannotOpenIsNoneAndNothingEnds) {
  const testing::RefusingPort nowhere;
  ProxyRelay relay;
  SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE();
  auto running = relay.openEndpoint(poolProxy(nowhere.port()));
  ASSERT_TRUE(running);
  {
    DescriptorLimit limit(openDescriptors() + 16);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    EXPECT_EQ(relay.openEndpoint(poolProxy(nowhere.port())), nullptr);
    for (const int fd : fillers) ::close(fd);
  }
  EXPECT_NE(relay.openEndpoint(poolProxy(nowhere.port())), nullptr);
}

TEST(ProxyRelayTest, EndpointsListenOnlyOn127001) {
  const testing::RefusingPort nowhere;
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(nowhere.port()));
  EXPECT_TRUE(Client(endpoint->port(), "127.0.0.1").connected());
  EXPECT_FALSE(Client(endpoint->port(), "127.0.0.2").connected());
}

// The child connects as `nobody` and reports through its exit status: 0 when the relay closed without a word,
// 1 when it answered, 2 when the child could not run the check.
int connectAsNobody(std::uint16_t port) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on: the parent has threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) ::_exit(2);
    static const char kRequest[] = "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n";
    ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    pollfd reading{fd, POLLIN, 0};
    char buffer[256];
    if (::poll(&reading, 1, 5000) <= 0) ::_exit(2);
    ::_exit(::recv(fd, buffer, sizeof buffer, 0) > 0 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// Another user's client that sends its request and closes at once leaves a socket the kernel lists as root's (no
// inode, no longer established): its owner is unknown, so it is refused even when this program runs as root.
TEST(ProxyRelayTest, AnotherUsersClientThatClosesAtOnceIsNeverCarried) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  constexpr int kAttempts = 300;
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  const std::uint16_t port = endpoint->port();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on: the parent has threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static const char kRequest[] = "CONNECT site.invalid:443 HTTP/1.1\r\n\r\n";
    for (int i = 0; i < kAttempts; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) ::_exit(2);
      ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
      ::close(fd);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 1000 && relay.refusedConnectionCount() < kAttempts; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(relay.refusedConnectionCount(), static_cast<std::size_t>(kAttempts));
  EXPECT_EQ(pool.connectionCount(), 0);
}

TEST(ProxyRelayTest, AConnectionFromAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  EXPECT_EQ(connectAsNobody(endpoint->port()), 0);
  EXPECT_EQ(pool.connectionCount(), 0);
  // The same request from this program's own user is carried.
  Client own(endpoint->port());
  own.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(own.readHead(), kTunnelEstablished);
  EXPECT_EQ(pool.connectionCount(), 1);
}

// A pool proxy's host is resolved once for many connections (whichever identity's endpoint they came to), again
// when its addresses are older than allowed, and again at once when none of them could be reached.
TEST(ProxyRelayTest, ThePoolProxysAddressesAreKeptForTheirLifetimeAndDroppedWhenUnreachable) {
  const testing::RefusingPort nowhere;
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  std::atomic<int> lookups = 0;
  std::atomic<std::uint16_t> resolvesTo = pool.port();
  const auto resolve = [&](const std::string& host, std::uint16_t port) {
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, pool.port());
    ++lookups;
    return std::vector<RelayAddress>{loopbackAddress(resolvesTo)};
  };
  const auto tunnel = [](RelayEndpoint& endpoint) {
    Client client(endpoint.port());
    client.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
    return client.readHead();
  };

  ProxyRelay::Options options{::geteuid()};
  options.resolve = resolve;
  {
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    EXPECT_EQ(tunnel(*endpoint), kTunnelEstablished);
    EXPECT_EQ(tunnel(*endpoint), kTunnelEstablished);
    auto sameHost = relay.openEndpoint(poolProxy(pool.port()));
    EXPECT_EQ(tunnel(*sameHost), kTunnelEstablished);
    EXPECT_EQ(lookups, 1);
  }
  {
    resolvesTo = nowhere.port();  // the next lookup gives an address where nothing listens
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    EXPECT_NE(tunnel(*endpoint).find("502"), std::string::npos);
    resolvesTo = pool.port();
    EXPECT_EQ(tunnel(*endpoint), kTunnelEstablished);  // resolved again, not the dead address kept
    EXPECT_EQ(lookups, 3);
  }

  lookups = 0;
  options.addressLifetime = std::chrono::milliseconds(0);
  ProxyRelay relay(options);
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  EXPECT_EQ(tunnel(*endpoint), kTunnelEstablished);
  EXPECT_EQ(tunnel(*endpoint), kTunnelEstablished);
  EXPECT_EQ(lookups, 2);
}

// Name lookups the test holds in its hand: a lookup of the slow host blocks until released (or only the first few
// do), one of the failing host finds nothing, and any other finds 127.0.0.1 with the port asked for; the answer of
// one may be made undeliverable. What the lookups share lives apart from the
// test's frame, since a lookup may still run after the relay has gone; the destructor releases the held lookups
// and waits until every copy of the lookup function is gone, so no lookup outlives the test.
class HeldLookups {
 public:
  explicit HeldLookups(std::string slowHost, std::string failingHost = "")
      : state_(std::make_shared<State>()) {
    state_->slowHost = std::move(slowHost);
    state_->failingHost = std::move(failingHost);
  }
  ~HeldLookups() {
    release();
    const std::weak_ptr<State> state = state_;
    state_.reset();
    for (int i = 0; i < 1000 && !state.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(state.expired()) << "a lookup still runs after its relay has gone";
  }
  HeldLookups(const HeldLookups&) = delete;
  HeldLookups& operator=(const HeldLookups&) = delete;

  // A relay's options that look names up here.
  ProxyRelay::Options relayOptions() const {
    ProxyRelay::Options options{::geteuid()};
    options.resolve = [state = state_](const std::string& host, std::uint16_t port) {
      std::unique_lock lock(state->mutex);
      ++state->lookups[host];
      if (host == state->failingHost) return std::vector<RelayAddress>();
      if (host == state->slowHost && state->toHold > 0) {
        --state->toHold;
        ++state->held;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
        --state->held;
      }
      std::vector<RelayAddress> found{loopbackAddress(port)};
      if (std::exchange(state->starveNext, false)) {
        // Nothing more can be allocated on this thread: the relay cannot deliver what it found. (The test
        // restores memory once the thread has ended.)
        failingFrom = 0;
        failingThread = std::this_thread::get_id();
      }
      return found;
    };
    return options;
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  // Holds only the next `count` lookups of the slow host; the later ones answer at once.
  void holdOnly(int count) {
    std::lock_guard lock(state_->mutex);
    state_->toHold = count;
  }
  // Memory runs out on the next lookup's thread as that lookup answers (a FailingAllocations of the test's restores
  // it).
  void starveNextAnswer() {
    std::lock_guard lock(state_->mutex);
    state_->starveNext = true;
  }
  // Lookups of the slow host blocked now.
  int held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }
  bool waitUntilHeld(int count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state_->held >= count; });
  }
  int lookupsOf(const std::string& host) const {
    std::lock_guard lock(state_->mutex);
    return state_->lookups[host];
  }

 private:
  struct State {
    std::string slowHost;
    std::string failingHost;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int toHold = INT_MAX;
    bool starveNext = false;
    int held = 0;
    std::map<std::string, int> lookups;
  };
  std::shared_ptr<State> state_;
};

AuthProxy namedPoolProxy(const std::string& host, std::uint16_t port) {
  return {core::Uuid::random(), host, port, "user", "secret"};
}

constexpr const char* kPlainRequest = "GET http://site.invalid/ HTTP/1.1\r\n\r\n";
constexpr const char* kPlainAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
constexpr const char* kPlainAnswerToClient = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// One pool proxy whose name lookup hangs holds up only the connections to that proxy: another endpoint's
// connections, the check of their owner included, are answered meanwhile, and the held one once its lookup ends.
TEST(ProxyRelayTest, ASlowLookupDelaysOnlyTheConnectionsToItsHost) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kPlainAnswer);
  HeldLookups lookups("slow.invalid");
  auto options = lookups.relayOptions();
  ProxyRelay relay(options);
  auto slow = relay.openEndpoint(namedPoolProxy("slow.invalid", pool.port()));
  auto quick = relay.openEndpoint(namedPoolProxy("quick.invalid", pool.port()));
  Client held(slow->port());
  held.send(kPlainRequest);
  ASSERT_TRUE(lookups.waitUntilHeld(1));
  for (int i = 0; i < 3; ++i) {
    Client client(quick->port());
    const auto start = std::chrono::steady_clock::now();
    client.send(kPlainRequest);
    EXPECT_EQ(client.readUntil([](const std::string& got) { return got.find("\r\n\r\nok") != std::string::npos; }),
              kPlainAnswerToClient);
    // The bound the relay is held to: a few milliseconds' work here, however long another host's lookup takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  }
  EXPECT_EQ(lookups.held(), 1);  // all along
  lookups.release();
  EXPECT_EQ(held.readAll(), kPlainAnswerToClient);
}

// Connections to one host that come while its lookup runs wait for that lookup, whichever identity's endpoint
// they came to: one lookup in all.
TEST(ProxyRelayTest, ConnectionsToOneHostShareTheLookupInFlight) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kPlainAnswer);
  HeldLookups lookups("slow.invalid");
  auto options = lookups.relayOptions();
  ProxyRelay relay(options);
  auto first = relay.openEndpoint(namedPoolProxy("slow.invalid", pool.port()));
  auto second = relay.openEndpoint(namedPoolProxy("slow.invalid", pool.port()));
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<Client>((i % 2 == 0 ? first : second)->port()));
    clients.back()->send(kPlainRequest);
  }
  ASSERT_TRUE(lookups.waitUntilHeld(1));
  lookups.release();
  for (const auto& client : clients) EXPECT_EQ(client->readAll(), kPlainAnswerToClient);
  EXPECT_EQ(lookups.lookupsOf("slow.invalid"), 1);
}

// A host whose lookup found nothing is not looked up again for a while: the connections a page opens at once fail
// at once instead of each waiting out the resolver. Its lifetime is what keeps it.
TEST(ProxyRelayTest, ALookupThatFoundNothingIsRememberedForItsLifetime) {
  const testing::RefusingPort nowhere;
  struct Case {
    const char* name;
    std::chrono::milliseconds lifetime;
    int lookups;
  };
  const Case cases[] = {
      {"remembered", std::chrono::milliseconds(5'000), 1},
      {"forgotten at once", std::chrono::milliseconds(0), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldLookups lookups("", "gone.invalid");
    auto options = lookups.relayOptions();
    options.failedLookupLifetime = c.lifetime;
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(namedPoolProxy("gone.invalid", nowhere.port()));
    for (int i = 0; i < 4; ++i) {
      Client client(endpoint->port());
      client.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
      EXPECT_EQ(client.readAll(), relayAnswer(502, "connection_refused"));
    }
    EXPECT_EQ(lookups.lookupsOf("gone.invalid"), c.lookups);
  }
}

// The connect deadline counts from the request and covers the lookup: a connection whose lookup hangs gets the
// relay's answer at the deadline while the lookup goes on.
TEST(ProxyRelayTest, TheConnectDeadlineEndsAConnectionWaitingForItsLookup) {
  const testing::RefusingPort nowhere;
  HeldLookups lookups("slow.invalid");
  auto options = lookups.relayOptions();
  options.connectTimeout = std::chrono::milliseconds(200);
  ProxyRelay relay(options);
  auto endpoint = relay.openEndpoint(namedPoolProxy("slow.invalid", nowhere.port()));
  Client client(endpoint->port());
  client.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.readAll(), relayAnswer(502, "connection_refused"));
  EXPECT_EQ(lookups.held(), 1);
  lookups.release();
}

// A lookup that could not be made (no descriptor for the hosts file or a name server's socket, no memory) says
// nothing of the name: it refuses only the connection that needed it, and the next one looks again and is served.
// The pool proxy's addresses are looked up for every connection here, as once their lifetime has run out.
TEST(ProxyRelayTest, ALookupThatCouldNotBeMadeIsNotRememberedAndTheNextConnectionLooksAgain) {
  enum class Shortage { descriptors, memory };
  struct Case {
    const char* name;
    Shortage shortage;
  };
  const Case cases[] = {
      {"no descriptor for the system's lookup of localhost", Shortage::descriptors},
      {"no memory for the lookup", Shortage::memory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef __SANITIZE_ADDRESS__
    if (c.shortage == Shortage::descriptors) continue;  // takes every descriptor (see the full-table tests)
#endif
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kEstablished);
    ProxyRelay::Options options{::geteuid()};
    options.addressLifetime = std::chrono::milliseconds(0);
    const auto lookups = std::make_shared<std::atomic<int>>(0);
    std::mutex fillersMutex;
    std::vector<int> fillers;
    bool fillTable = c.shortage == Shortage::descriptors;
    if (c.shortage == Shortage::memory) {
      options.resolve = [lookups](const std::string&, std::uint16_t port) {
        if (lookups->fetch_add(1) == 0) throw std::bad_alloc();
        return std::vector<RelayAddress>{loopbackAddress(port)};
      };
    }
    // The table fills as the first connection starts, once it holds its own descriptors: its lookup finds it full.
    options.startingConnection = [&] {
      std::lock_guard lock(fillersMutex);
      if (std::exchange(fillTable, false))
        for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    };
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(
        namedPoolProxy(c.shortage == Shortage::descriptors ? "localhost" : "pool.invalid", pool.port()));
    ASSERT_TRUE(endpoint);
    {
      std::optional<DescriptorLimit> limit;
      if (c.shortage == Shortage::descriptors) limit.emplace(openDescriptors() + 16);
      Client first(endpoint->port());
      first.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
      EXPECT_EQ(first.readAll(), relayAnswer(502, "connection_refused"));
      std::lock_guard lock(fillersMutex);
      EXPECT_FALSE(fillTable);
      for (const int fd : fillers) ::close(fd);
    }
    Client second(endpoint->port());
    second.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(second.readHead(), kTunnelEstablished);
    if (c.shortage == Shortage::memory) {
      EXPECT_EQ(*lookups, 2);
    }
  }
}

// A lookup that never ends, or whose answer could not be delivered (no memory to deliver it with), holds back no
// connection that comes after it once it has run as long as a connection may wait, or once it has failed: the next
// connection starts another lookup, whose answer serves every connection still waiting.
TEST(ProxyRelayTest, ALookupThatNeverEndsOrCannotDeliverHoldsNoLaterConnectionBack) {
  enum class Stuck { neverEnds, undelivered };
  struct Case {
    const char* name;
    Stuck stuck;
    std::chrono::milliseconds connectTimeout;
  };
  const Case cases[] = {
      {"the first lookup never ends", Stuck::neverEnds, std::chrono::milliseconds(300)},
      {"the first lookup's answer cannot be delivered", Stuck::undelivered, std::chrono::seconds(30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kPlainAnswer);
    HeldLookups lookups("slow.invalid");
    lookups.holdOnly(c.stuck == Stuck::neverEnds ? 1 : 0);
    if (c.stuck == Stuck::undelivered) lookups.starveNextAnswer();
    auto options = lookups.relayOptions();
    options.connectTimeout = c.connectTimeout;
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(namedPoolProxy("slow.invalid", pool.port()));
    ASSERT_TRUE(endpoint);
    ThreadCounter threads;
    const std::size_t threadsBefore = threads.count();
    Client first(endpoint->port());
    {
      const FailingAllocations starved(std::thread::id(), SIZE_MAX);  // armed by the starved lookup on its thread
      first.send(kPlainRequest);
      if (c.stuck == Stuck::neverEnds) {
        ASSERT_TRUE(lookups.waitUntilHeld(1));
        EXPECT_EQ(first.readAll(), relayAnswer(502, "connection_refused"));  // at its deadline
      } else {
        // Until the lookup's thread has failed to deliver and ended: a thread started later may have its id.
        for (int i = 0; i < 500 && (starved.failed() == 0 || threads.count() > threadsBefore); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(starved.failed(), 0);
        ASSERT_EQ(threads.count(), threadsBefore);
      }
    }
    Client second(endpoint->port());
    second.send(kPlainRequest);
    EXPECT_EQ(second.readAll(), kPlainAnswerToClient);
    if (c.stuck == Stuck::undelivered) {
      EXPECT_EQ(first.readAll(), kPlainAnswerToClient);
    }
    EXPECT_EQ(lookups.lookupsOf("slow.invalid"), 2);
  }
}

// A connection that joined its host's lookup and still waits for it when that lookup is given up on (it ran as long as
// a connection may wait) is woken by the next lookup for the host, even when another host's lookup has meanwhile
// cleared the hosts no connection needs any more.
TEST(ProxyRelayTest, AConnectionWaitingOnALookupGivenUpOnIsServedByTheNextOne) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kPlainAnswer);
  HeldLookups lookups("slow.invalid");
  lookups.holdOnly(1);
  auto options = lookups.relayOptions();
  options.connectTimeout = std::chrono::seconds(2);
  ProxyRelay relay(options);
  auto slow = relay.openEndpoint(namedPoolProxy("slow.invalid", pool.port()));
  auto other = relay.openEndpoint(namedPoolProxy("other.invalid", pool.port()));
  Client first(slow->port());
  first.send(kPlainRequest);
  ASSERT_TRUE(lookups.waitUntilHeld(1));
  std::this_thread::sleep_for(std::chrono::seconds(1));  // half the first one's wait
  Client joining(slow->port());
  joining.send(kPlainRequest);
  // The first connection's deadline: the held lookup has run as long as a connection may wait, and is given up on.
  EXPECT_EQ(first.readAll(), relayAnswer(502, "connection_refused"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::promise<bool> checked;
  other->checkUpstream([&](bool answers) { checked.set_value(answers); });
  EXPECT_TRUE(checked.get_future().get());
  Client next(slow->port());
  next.send(kPlainRequest);
  EXPECT_EQ(next.readAll(), kPlainAnswerToClient);
  EXPECT_EQ(joining.readAll(), kPlainAnswerToClient);
  EXPECT_EQ(lookups.lookupsOf("slow.invalid"), 2);
}

// A check whose lookup cannot be kept (memory runs out for a new host's record, which no other allocation on its way
// is the size of) answers, and the relay stays whole: a check of another host, whose lookup
// walks every host's record, and the next check of the same endpoint answer as usual.
TEST(ProxyRelayTest, AHostWhoseLookupCannotBeKeptLeavesTheOtherHostsWhole) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose);
  HeldLookups lookups("");
  ProxyRelay relay(lookups.relayOptions());
  auto first = relay.openEndpoint(namedPoolProxy("first.invalid", pool.port()));
  auto failing = relay.openEndpoint(namedPoolProxy("failing.invalid", pool.port()));
  auto third = relay.openEndpoint(namedPoolProxy("third.invalid", pool.port()));
  ASSERT_TRUE(first && failing && third);
  const auto ioThread = ioThreadOf(*first);
  {
    const FailingAllocations failures(ioThread, 120, 0, INT_MAX, 200);
    auto answered = std::make_shared<std::promise<bool>>();
    auto answer = answered->get_future();
    failing->checkUpstream([answered](bool answers) { answered->set_value(answers); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the check never answered";
    EXPECT_FALSE(answer.get());
    EXPECT_GT(failures.failed(), 0);
  }
  for (auto* endpoint : {third.get(), failing.get()}) {
    std::promise<bool> next;
    endpoint->checkUpstream([&](bool answers) { next.set_value(answers); });
    EXPECT_TRUE(next.get_future().get());
  }
}

// A descriptor the relay opens has its owner from the start: when memory runs out for registering it with its event
// loop (the socket to the pool proxy of a connection, on the relay's thread; an endpoint's listener and the stop
// signal of a check made alone, on the caller's) or for the listener itself, nothing is left open once that has
// ended. (Each allocation of that size fails in turn, until there is none left to fail.)
TEST(ProxyRelayTest, NoDescriptorIsLeftOpenWhenMemoryRunsOutOnItsWay) {
  // What the event loop allocates to register a descriptor, and what an endpoint's listener takes.
  constexpr std::size_t kRegistration = sizeof(asio::detail::epoll_reactor::descriptor_state);
  constexpr std::size_t kListener = sizeof(asio::ip::tcp::acceptor);
  enum class Stage { connection, opening, check };
  struct Case {
    const char* name;
    Stage stage;
    std::size_t size;  // of the allocations that fail
  };
  const Case cases[] = {
      {"a connection's socket to its pool proxy", Stage::connection, kRegistration},
      {"an endpoint's listener", Stage::opening, kListener},
      {"an endpoint's listener registered", Stage::opening, kRegistration},
      {"a check's stop signal", Stage::check, kRegistration},
  };
  const testing::CapturingLogSink log;  // what is logged stays in the process: the journal's socket is not counted
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kPlainAnswer);
  const auto settlesAt = [](std::size_t count) {
    for (int i = 0; i < 500 && openDescriptors() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return openDescriptors();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    int everFailed = 0;
    for (int passing = 0;; ++passing) {
      SCOPED_TRACE("allocations before the failing one: " + std::to_string(passing));
      const std::size_t before = openDescriptors();
      int failed = 0;
      {
        ProxyRelay relay;  // a new one each time: its event loop registers each descriptor anew
        if (c.stage == Stage::connection) {
          auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
          ASSERT_TRUE(endpoint);
          const FailingAllocations failures(ioThreadOf(*endpoint), c.size, passing, 1, c.size + 1);
          Client client(endpoint->port());
          client.send(kPlainRequest);
          client.readAll();
          failed = failures.failed();
        } else {
          const FailingAllocations failures(std::this_thread::get_id(), c.size, passing, 1, c.size + 1);
          if (c.stage == Stage::opening) {
            auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
          } else {
            try {
              upstreamAnswers(poolProxy(pool.port()), stop, std::chrono::seconds(5));
            } catch (const std::bad_alloc&) {
              // The check could not be made.
            }
          }
          failed = failures.failed();
        }
      }
      EXPECT_EQ(settlesAt(before), before);
      everFailed += failed;
      if (failed == 0) break;
    }
    EXPECT_GT(everFailed, 0) << "nothing of that size was allocated";
    ::close(stop);
  }
}

// Quitting while a lookup hangs: the relay goes at once, and the lookup, which nothing can cancel, ends later on its
// own without touching what has gone (the lookups' destructor waits for that).
TEST(ProxyRelayTest, DestroyingTheRelayDoesNotWaitForALookup) {
  const testing::RefusingPort nowhere;
  HeldLookups lookups("slow.invalid");
  auto options = lookups.relayOptions();
  auto relay = std::make_unique<ProxyRelay>(options);
  auto endpoint = relay->openEndpoint(namedPoolProxy("slow.invalid", nowhere.port()));
  Client client(endpoint->port());
  client.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(lookups.waitUntilHeld(1));
  // A relay that waited for its lookup would wait for ever: this releases it after a while, so that the test ends.
  std::promise<void> destroyed;
  std::thread watchdog([&lookups, gone = destroyed.get_future()] {
    if (gone.wait_for(std::chrono::seconds(3)) != std::future_status::ready) lookups.release();
  });
  const auto start = std::chrono::steady_clock::now();
  relay.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  destroyed.set_value();
  watchdog.join();
  EXPECT_EQ(lookups.held(), 1);  // gone while the lookup still hung
  EXPECT_LT(took, std::chrono::milliseconds(100));  // quitting is not held up by it
  EXPECT_FALSE(endpoint->isOpen());
  endpoint.reset();
}

// The owner of a loopback client, whether it connected from an IPv4 socket or an IPv6 one to ::ffff:127.0.0.1.
TEST(LoopbackPeerTest, NamesTheUserOfAnIPv4OrIPv6ClientOnLoopback) {
  sockaddr_in address{};
  const int listener = listenOnLoopback(address);
  ASSERT_GE(listener, 0);

  for (const int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "IPv4 client" : "IPv6 client");
    const int client = ::socket(family, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    if (family == AF_INET) {
      ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else {
      sockaddr_in6 mapped{};
      mapped.sin6_family = AF_INET6;
      mapped.sin6_port = address.sin_port;
      ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
      ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(LoopbackPeerOwners().ownerOf(accepted), (PeerOwner{PeerOwner::Kind::user, ::geteuid()}));
    ::close(accepted);
    ::close(client);
  }
  ::close(listener);
}

// At a full descriptor table the owner of a client is still found when the finder's socket was opened before, and
// is "unchecked" when it could not be: never nobody's, which would refuse the program's own connection.
TEST(LoopbackPeerTest, AFullDescriptorTableLeavesTheOwnerFoundOrUncheckedNeverNobodys) {
  SKIP_UNDER_THE_SANITIZERS_AT_A_FULL_TABLE();
  sockaddr_in address{};
  const int listener = listenOnLoopback(address);
  ASSERT_GE(listener, 0);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  auto openedBefore = std::make_unique<LoopbackPeerOwners>();
  std::unique_ptr<LoopbackPeerOwners> openedAtAFullTable;
  PeerOwner withSocket;
  PeerOwner withoutSocket;
  {
    DescriptorLimit limit(openDescriptors() + 16);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    openedAtAFullTable = std::make_unique<LoopbackPeerOwners>();
    withSocket = openedBefore->ownerOf(accepted);
    withoutSocket = openedAtAFullTable->ownerOf(accepted);
    for (const int fd : fillers) ::close(fd);
  }
  EXPECT_EQ(withSocket, (PeerOwner{PeerOwner::Kind::user, ::geteuid()}));
  EXPECT_EQ(withoutSocket, PeerOwner{PeerOwner::Kind::unchecked});
  // With descriptors free again, it is found.
  EXPECT_EQ(openedAtAFullTable->ownerOf(accepted), (PeerOwner{PeerOwner::Kind::user, ::geteuid()}));
  ::close(accepted);
  ::close(client);
  ::close(listener);
}

// An owner that cannot be checked for a while (the kernel's tables unreadable for want of descriptors) makes the
// user's own connection wait and check again: it is served once the check answers, and is never counted as another
// user's, even when the check has not answered by the time a head would have been due and the connection closes.
TEST(ProxyRelayTest, AnOwnConnectionWhoseOwnerCannotBeCheckedForAWhileIsNeverAnotherUsers) {
  struct Case {
    const char* name;
    int uncheckedAnswers;
    std::chrono::milliseconds headTimeout;
    std::string answer;  // what the client gets
    int leastChecks;
    bool throws = false;  // the check throws (its parsing, say) instead of answering
  };
  const Case cases[] = {
      {"unchecked three times, then found", 3, std::chrono::seconds(60), std::string(kTunnelEstablished), 4},
      {"unchecked until a head would have been due", INT_MAX, std::chrono::milliseconds(300), "", 2},
      {"failing twice, then found", 2, std::chrono::seconds(60), std::string(kTunnelEstablished), 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndClose, kEstablished);
    const auto checks = std::make_shared<std::atomic<int>>(0);
    ProxyRelay::Options options{::geteuid()};
    options.headTimeout = c.headTimeout;
    options.ownerOf = [checks, unchecked = c.uncheckedAnswers, throws = c.throws,
                       owners = std::make_shared<LoopbackPeerOwners>()](const sockaddr_in& peer,
                                                                        const sockaddr_in& self) {
      if (checks->fetch_add(1) < unchecked) {
        if (throws) throw std::runtime_error("unreadable socket table");
        return PeerOwner{PeerOwner::Kind::unchecked};
      }
      return owners->ownerOf(peer, self);
    };
    ProxyRelay relay(options);
    auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
    ASSERT_TRUE(endpoint);
    Client client(endpoint->port());
    client.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.readAll(), c.answer);
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_GE(*checks, c.leastChecks);  // asked again after each unchecked answer
    EXPECT_EQ(relay.refusedConnectionCount(), 0u);
    EXPECT_EQ(pool.connectionCount(), c.answer.empty() ? 0 : 1);
  }
}

TEST(ProxyRelayTest, AClosedEndpointEndsItsConnectionsAndTakesNoMore) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  ProxyRelay relay;
  auto endpoint = relay.openEndpoint(poolProxy(pool.port()));
  auto other = relay.openEndpoint(poolProxy(pool.port()));
  EXPECT_EQ(relay.openEndpointCount(), 2u);
  const std::uint16_t port = endpoint->port();
  Client tunnel(port);
  tunnel.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
  ASSERT_EQ(tunnel.readHead(), kTunnelEstablished);

  endpoint.reset();
  EXPECT_EQ(tunnel.readAll(), "");
  EXPECT_TRUE(tunnel.closedByPeer());
  EXPECT_FALSE(Client(port).connected());
  EXPECT_EQ(relay.openEndpointCount(), 1u);
  EXPECT_TRUE(Client(other->port()).connected());
}

TEST(ProxyRelayTest, DestroyingTheRelayClosesEveryEndpoint) {
  ScriptedProxy pool(ScriptedProxy::Behaviour::answerAndEcho, kEstablished);
  auto relay = std::make_unique<ProxyRelay>();
  auto first = relay->openEndpoint(poolProxy(pool.port()));
  auto second = relay->openEndpoint(poolProxy(pool.port()));
  Client tunnel(first->port());
  tunnel.send("CONNECT site.invalid:443 HTTP/1.1\r\n\r\n");
  ASSERT_EQ(tunnel.readHead(), kTunnelEstablished);

  relay.reset();
  EXPECT_FALSE(first->isOpen());
  EXPECT_FALSE(second->isOpen());
  EXPECT_FALSE(Client(first->port()).connected());
  EXPECT_FALSE(Client(second->port()).connected());
  EXPECT_EQ(tunnel.readAll(), "");
  EXPECT_TRUE(tunnel.closedByPeer());
}

}  // namespace
}  // namespace tamberlyne::proxy
