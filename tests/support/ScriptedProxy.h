#pragma once
// A stand-in for a pool proxy on 127.0.0.1 that answers every request head the same way, one connection at a time,
// and records what it was sent: the proxy that keeps asking for credentials, the one that accepts and closes, the
// one that opens every tunnel and echoes what comes through it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamberlyne::testing {

class ScriptedProxy {
 public:
  enum class Behaviour {
    answerAndClose,  // sends the answer after the request head, then closes
    answerAndEcho,   // sends the answer, then echoes every byte until the client closes; with a site answer, first
                     // reads the request sent through the tunnel and answers it as the site
    closeAtOnce,     // accepts and closes without reading
    closeCarried,    // answers a request for the proxy itself ("OPTIONS *") and closes on any other without an
                     // answer: a live proxy whose site hung up
  };
  // The answer of a proxy that wants credentials it never accepts.
  static constexpr const char* kChallenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
      "Content-Length: 0\r\n"
      "Connection: close\r\n\r\n";

  explicit ScriptedProxy(Behaviour behaviour, std::string answer = kChallenge, std::string siteAnswer = {});
  ~ScriptedProxy();
  ScriptedProxy(const ScriptedProxy&) = delete;
  ScriptedProxy& operator=(const ScriptedProxy&) = delete;

  std::uint16_t port() const { return port_; }
  int connectionCount() const { return connections_; }
  int requestCount() const;
  std::vector<std::string> requestHeads() const;  // the site's requests too, in order

 private:
  void serve();
  void handle(int client);
  // Reads one head and records it; what came after it is left in `rest`. False when none came.
  bool readHead(int client, std::string& rest);

  Behaviour behaviour_;
  std::string answer_;
  std::string siteAnswer_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tamberlyne::testing
