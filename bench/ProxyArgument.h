/*
 * Parses and formats a proxy written as colon-separated host, port, user name and password, in the
 * same form toString writes back.
 */
#pragma once
// A proxy as the harness passes it to a bench program: "HOST:PORT:USER:PASSWORD" (no colon in any part).
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tamberlyne::bench {

struct ProxyArgument {
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string password;

  std::string toString() const { return host + ":" + std::to_string(port) + ":" + username + ":" + password; }

  static ProxyArgument parse(const std::string& text) {
    ProxyArgument proxy;
    std::string parts[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      // The first three parts end at a colon and a missing one throws; the fourth takes the rest
      // of the text, so a password may hold colons. For "h:8080:u:p", start moves through 0, 2, 7
      // and 9.
      const auto colon = i < 3 ? text.find(':', start) : std::string::npos;
      if (i < 3 && colon == std::string::npos) throw std::invalid_argument("not HOST:PORT:USER:PASSWORD: " + text);
      parts[i] = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      start = colon + 1;
    }
    proxy.host = parts[0];
    // stoi throws when the port part does not begin with a number.
    proxy.port = static_cast<std::uint16_t>(std::stoi(parts[1]));
    proxy.username = parts[2];
    proxy.password = parts[3];
    return proxy;
  }
};

}  // namespace tamberlyne::bench
