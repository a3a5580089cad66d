#pragma once
// A proxy on loopback that asks for credentials on every request and never forwards anything: the guard against
// answering the same challenge forever.
#include <atomic>
#include <cstdint>
#include <thread>

namespace tamberlyne::e2e {

class ChallengingProxy {
 public:
  ChallengingProxy();
  ~ChallengingProxy();
  ChallengingProxy(const ChallengingProxy&) = delete;
  ChallengingProxy& operator=(const ChallengingProxy&) = delete;

  std::uint16_t port() const { return port_; }
  int requestCount() const { return requests_; }

 private:
  void serve();
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tamberlyne::e2e
