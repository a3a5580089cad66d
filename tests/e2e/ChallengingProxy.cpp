/*
 * Runs a loopback HTTP listener on its own thread that answers every complete request header with
 * a 407 Basic challenge and then closes, counting each answer. The constructor binds an ephemeral
 * port and reads it back before starting the thread; the destructor raises the stop flag, joins,
 * then closes the listener.
 */
#include "ChallengingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tamberlyne::e2e {

ChallengingProxy::ChallengingProxy() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // With sin_port left zero the system picks a free port, which getsockname reports.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("challenging proxy could not listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ChallengingProxy::~ChallengingProxy() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void ChallengingProxy::serve() {
  static const std::string kAnswer =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
      "Content-Length: 0\r\n"
      "Connection: close\r\n\r\n";
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 100 ms timeout lets the loop see stopping_ even without clients.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::string request;
    char buffer[4096];
    pollfd reading{client, POLLIN, 0};
    // Reads until the blank line ending the headers, a close, or 2 s of silence.
    while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 2000) > 0) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (request.find("\r\n\r\n") != std::string::npos) {
      ++requests_;
      // MSG_NOSIGNAL avoids SIGPIPE if the client already hung up.
      [[maybe_unused]] const ssize_t sent = ::send(client, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
    }
    ::close(client);
  }
}

}  // namespace tamberlyne::e2e
