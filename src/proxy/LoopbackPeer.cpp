#include "proxy/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tamberlyne::proxy {
namespace {

std::string readAll(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t position = 0;
  while (position < line.size()) {
    const auto start = line.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) break;
    const auto end = line.find_first_of(" \t", start);
    out.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    position = end == std::string_view::npos ? line.size() : end;
  }
  return out;
}

bool sameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string procNetTcpKey(std::uint32_t networkOrderAddress, std::uint16_t port) {
  // The kernel prints the address as the 32-bit value it stores (network order) in host order, then the port.
  char key[16];
  std::snprintf(key, sizeof key, "%08X:%04X", networkOrderAddress, port);
  return key;
}

std::string procNetTcp6MappedKey(std::uint32_t networkOrderAddress, std::uint16_t port) {
  // ::ffff:a.b.c.d, printed as four 32-bit words in the same way.
  const std::uint32_t mappedMarker = htonl(0x0000ffff);
  char key[48];
  std::snprintf(key, sizeof key, "0000000000000000%08X%08X:%04X", mappedMarker, networkOrderAddress, port);
  return key;
}

std::optional<uid_t> socketOwnerIn(std::string_view table, std::string_view localKey, std::string_view remoteKey) {
  // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
  while (!table.empty()) {
    const auto end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    const auto columns = fields(line);
    if (columns.size() < 8 || !sameKey(columns[1], localKey) || !sameKey(columns[2], remoteKey)) continue;
    uid_t uid = 0;
    const auto [last, error] = std::from_chars(columns[7].data(), columns[7].data() + columns[7].size(), uid);
    if (error != std::errc() || last != columns[7].data() + columns[7].size()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

std::optional<uid_t> loopbackPeerUid(int connectedSocket) {
  sockaddr_in peer{};
  sockaddr_in self{};
  socklen_t peerLength = sizeof peer;
  socklen_t selfLength = sizeof self;
  if (::getpeername(connectedSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      ::getsockname(connectedSocket, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0)
    return std::nullopt;
  if (peer.sin_family != AF_INET || self.sin_family != AF_INET) return std::nullopt;
  if ((ntohl(peer.sin_addr.s_addr) >> 24) != 127) return std::nullopt;
  const std::uint16_t peerPort = ntohs(peer.sin_port);
  const std::uint16_t selfPort = ntohs(self.sin_port);
  // The client's own row: its local address is our peer, its remote address is us.
  if (auto uid = socketOwnerIn(readAll("/proc/net/tcp"), procNetTcpKey(peer.sin_addr.s_addr, peerPort),
                               procNetTcpKey(self.sin_addr.s_addr, selfPort)))
    return uid;
  return socketOwnerIn(readAll("/proc/net/tcp6"), procNetTcp6MappedKey(peer.sin_addr.s_addr, peerPort),
                       procNetTcp6MappedKey(self.sin_addr.s_addr, selfPort));
}

}  // namespace tamberlyne::proxy
