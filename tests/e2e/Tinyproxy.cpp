/*
 * Runs a real tinyproxy as a child process for one test and reads back what it logged. The
 * constructor writes a config into the given folder, forks and execs the proxy, then polls with
 * waitForListener until it accepts connections. If the port cannot be chosen or the proxy does not
 * listen, it tries again, up to five times. The destructor stops the child by pid, and
 * countRequests rereads the log file on every call.
 */
#include "Tinyproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tamberlyne::e2e {
namespace {

// Port 0 lets bind pick an ephemeral port, which closedLoopbackPort relies on.
sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::uint16_t closedLoopbackPort() {
  // Bind to an ephemeral port and close it again: the kernel will not hand it out again soon.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  // getsockname reads back the port the kernel picked for the port-0 bind.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool waitForListener(std::uint16_t port, int timeoutMs, const std::string& host) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls with a fresh connect every 20 ms; a refused or failed connect just waits for the next
  // try until the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

Tinyproxy::Tinyproxy(const std::filesystem::path& folder, Options options) : options_(std::move(options)) {
  std::filesystem::create_directories(folder);
  logFile_ = folder / "tinyproxy.log";
  const auto configFile = folder / "tinyproxy.conf";
  // A port can be taken between choosing and binding; try a few.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    // A fixed options_.port is reused on every attempt, so only a chosen port changes between
    // retries.
    port_ = options_.port ? options_.port : closedLoopbackPort();
    {
      std::ofstream config(configFile, std::ios::trunc);
      config << "Port " << port_ << "\n"
             << "Listen " << options_.listenAddress << "\n"
             << "Bind " << options_.bindAddress << "\n"
             << "Timeout 20\n"
             << "MaxClients 64\n"
             << "Allow 127.0.0.0/8\n"
             << "LogLevel Info\n"
             << "LogFile \"" << logFile_.string() << "\"\n"
             << "BasicAuth " << options_.username << " " << options_.password << "\n";
      // Several user names may share the password (one per session of a pool).
      for (const auto& user : options_.moreUsers) config << "BasicAuth " << user << " " << options_.password << "\n";
      config << "DisableViaHeader Yes\n";
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // In the child: if execvp fails it exits with 127, the parent's wait for a listener then times
    // out, and the loop retries.
    if (pid == 0) {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // even a crashed test leaves no proxy behind
      const char* argv[] = {"tinyproxy", "-d", "-c", configFile.c_str(), nullptr};
      ::execvp("tinyproxy", const_cast<char* const*>(argv));
      ::_exit(127);
    }
    pid_ = pid;
    // A proxy that never listens is killed and reaped here, so no zombie is left, and pid_ is
    // reset to -1 so the loop continues.
    if (!waitForListener(port_, 5000, options_.listenAddress)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  if (pid_ < 0) throw std::runtime_error("tinyproxy did not start (is it installed?)");
}

Tinyproxy::~Tinyproxy() {
  // A pid_ of -1 means no proxy was started, so there is nothing to signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Up to 100 polls of 20 ms, about 2 s, for a graceful SIGTERM exit before SIGKILL.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

int Tinyproxy::countRequests(const std::string& fragment) const {
  std::ifstream log(logFile_);
  std::string line;
  int count = 0;
  // Lines look like: CONNECT   <date> [pid]: Request (file descriptor 5): GET http://127.0.0.1:9/ HTTP/1.1
  static const std::string kMarker = "Request (file descriptor ";
  while (std::getline(log, line)) {
    const auto marker = line.find(kMarker);
    if (marker == std::string::npos) continue;
    const auto request = line.find("): ", marker);
    if (request != std::string::npos && line.compare(request + 3, fragment.size(), fragment) == 0) ++count;
  }
  return count;
}

}  // namespace tamberlyne::e2e
