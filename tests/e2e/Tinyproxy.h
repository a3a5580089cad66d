#pragma once
// A real tinyproxy on loopback for one test: Basic auth, its own outgoing address, killed by pid on destruction.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tamberlyne::e2e {

class Tinyproxy {
 public:
  struct Options {
    std::string username;
    std::string password;
    std::string bindAddress;  // the source address the origin sees, e.g. "127.0.0.2"
    std::string listenAddress = "127.0.0.1";
    std::uint16_t port = 0;                // 0: a free port is chosen
    std::vector<std::string> moreUsers;    // further user names accepted with the same password
  };

  // Starts the proxy in `folder` (config and log live there) and waits until it accepts connections.
  Tinyproxy(const std::filesystem::path& folder, Options options);
  ~Tinyproxy();
  Tinyproxy(const Tinyproxy&) = delete;
  Tinyproxy& operator=(const Tinyproxy&) = delete;

  std::uint16_t port() const { return port_; }
  const Options& options() const { return options_; }
  // Requests the proxy logged so far whose request line starts with `fragment` (e.g. "CONNECT ", "GET http://").
  int countRequests(const std::string& fragment) const;

 private:
  Options options_;
  std::filesystem::path logFile_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// A loopback port nothing listens on: connections to it are refused.
std::uint16_t closedLoopbackPort();
// Waits (bounded) until something accepts TCP connections on address:port.
bool waitForListener(std::uint16_t port, int timeoutMs, const std::string& address = "127.0.0.1");

}  // namespace tamberlyne::e2e
