/*
 * Runs a scripted HTTP peer on loopback, one connection at a time. The constructor listens on a
 * port the kernel picks and starts a thread in serve, which accepts each client, passes it to
 * handle and then closes it. handle reads heads through readHead, which stores them under the
 * mutex so requestCount and requestHeads can read them from the test's thread, and then answers as
 * the behaviour says. Every wait polls with a timeout, so raising stopping_ in the destructor lets
 * the thread end before the join.
 */
#include "ScriptedProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tamberlyne::testing {

ScriptedProxy::ScriptedProxy(Behaviour behaviour, std::string answer, std::string siteAnswer)
    : behaviour_(behaviour), answer_(std::move(answer)), siteAnswer_(std::move(siteAnswer)) {
  // Port 0 in the zeroed address lets the kernel choose a port; getsockname then reads the chosen
  // one back.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("scripted proxy could not listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ScriptedProxy::~ScriptedProxy() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

int ScriptedProxy::requestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(heads_.size());
}

std::vector<std::string> ScriptedProxy::requestHeads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ScriptedProxy::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 100 ms timeout lets the loop notice stopping_ even when no connection arrives.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++connections_;
    if (behaviour_ != Behaviour::closeAtOnce) handle(client);
    ::close(client);
  }
}

bool ScriptedProxy::readHead(int client, std::string& rest) {
  std::string request = std::move(rest);
  char buffer[4096];
  pollfd reading{client, POLLIN, 0};
  // Reading stops at the blank line that ends a head, at shutdown, when the peer closes, or after
  // 2 s without bytes.
  while (request.find("\r\n\r\n") == std::string::npos && !stopping_ && ::poll(&reading, 1, 2000) > 0) {
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  const auto end = request.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::lock_guard lock(mutex_);
  heads_.push_back(request.substr(0, end + 4));
  // Bytes read past the head, such as a tunnelled request sent at once, are kept for the next call
  // or for the echo.
  rest = request.substr(end + 4);
  return true;
}

void ScriptedProxy::handle(int client) {
  std::string rest;
  if (!readHead(client, rest)) return;
  // closeCarried sends nothing unless the head just recorded starts with "OPTIONS * ".
  if (behaviour_ == Behaviour::closeCarried && requestHeads().back().rfind("OPTIONS * ", 0) != 0) return;
  [[maybe_unused]] ssize_t sent = ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
  if (behaviour_ != Behaviour::answerAndEcho) return;
  if (!siteAnswer_.empty()) {
    if (!readHead(client, rest)) return;
    sent = ::send(client, siteAnswer_.data(), siteAnswer_.size(), MSG_NOSIGNAL);
  }
  // Whatever arrived along with the last head is echoed before any new reads; a poll error ends
  // the echo just as a close does.
  sent = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
  char buffer[4096];
  pollfd reading{client, POLLIN, 0};
  while (!stopping_) {
    const int ready = ::poll(&reading, 1, 100);
    if (ready == 0) continue;
    const ssize_t got = ready > 0 ? ::recv(client, buffer, sizeof buffer, 0) : -1;
    if (got <= 0) return;
    sent = ::send(client, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
  }
}

}  // namespace tamberlyne::testing
