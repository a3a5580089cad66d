#include "proxy/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <variant>
#include <vector>

namespace tamberlyne::proxy {
namespace {

bool isShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

// The text of a /proc table; none when it cannot be read, and then `shortage` is set when that was for want of a
// descriptor or memory.
std::optional<std::string> readTable(const char* path, bool& shortage) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    shortage = shortage || isShortage(errno);
    return std::nullopt;
  }
  std::optional<std::string> text(std::in_place);
  char buffer[16384];
  try {
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) text->append(buffer, static_cast<std::size_t>(got));
      else if (got == 0) break;
      else if (errno != EINTR) {
        shortage = shortage || isShortage(errno);
        text.reset();
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    shortage = true;
    text.reset();
  }
  ::close(fd);
  return text;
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

struct NotListed {};    // the kernel knows no live socket with that address pair
struct Unavailable {};  // the socket-diagnostics interface cannot answer here
struct Listed {
  std::uint8_t state;
  std::uint32_t inode;  // 0 once no process holds the socket
  uid_t uid;
};
using DiagFound = std::variant<Listed, NotListed, Unavailable>;

// Asks the kernel's socket-diagnostics interface for the one TCP socket whose local address is `local` and remote
// address is `remote`. A lookup by address, where the /proc tables are a walk through every socket of the machine
// (milliseconds per connection on a busy one).
int openDiagnostics() {
  const int query = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (query < 0) return -1;
  const timeval bound{1, 0};  // the kernel answers at once; never hang an accept on it
  ::setsockopt(query, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  return query;
}

// Asks through `query`, opening it when it is not open (-1); a socket that failed to carry the question or its answer
// is closed, so that an answer late for one question is never read as the next one's.
DiagFound diagFind(int& query, int family, const std::uint32_t (&local)[4], std::uint16_t localPort,
                   const std::uint32_t (&remote)[4], std::uint16_t remotePort) {
  if (query < 0) query = openDiagnostics();
  if (query < 0) return Unavailable{};

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = static_cast<std::uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(localPort);
  message.request.id.idiag_dport = htons(remotePort);
  std::memcpy(message.request.id.idiag_src, local, sizeof local);
  std::memcpy(message.request.id.idiag_dst, remote, sizeof remote);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  DiagFound answer = Unavailable{};
  bool carried = false;
  if (::sendto(query, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(query, buffer, sizeof buffer, 0);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer);
    if (got > 0 && NLMSG_OK(reply, static_cast<unsigned>(got))) {
      carried = true;
      if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
        answer = Listed{found->idiag_state, found->idiag_inode, static_cast<uid_t>(found->idiag_uid)};
      } else if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                 static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error == -ENOENT) {
        answer = NotListed{};
      }
    }
  }
  if (!carried) {
    ::close(query);
    query = -1;
  }
  return answer;
}

// The client's own socket of a loopback connection: its local address is our peer, its remote address is us; an
// IPv4 one, or an IPv6 one speaking to an IPv4 address.
DiagFound diagFindClient(int& query, const sockaddr_in& peer, const sockaddr_in& self) {
  const std::uint16_t peerPort = ntohs(peer.sin_port);
  const std::uint16_t selfPort = ntohs(self.sin_port);
  const std::uint32_t peerAddress[4] = {peer.sin_addr.s_addr};
  const std::uint32_t selfAddress[4] = {self.sin_addr.s_addr};
  const DiagFound v4 = diagFind(query, AF_INET, peerAddress, peerPort, selfAddress, selfPort);
  if (std::holds_alternative<Listed>(v4)) return v4;
  const std::uint32_t mappedMarker = htonl(0x0000ffff);
  const std::uint32_t mappedPeer[4] = {0, 0, mappedMarker, peer.sin_addr.s_addr};
  const std::uint32_t mappedSelf[4] = {0, 0, mappedMarker, self.sin_addr.s_addr};
  const DiagFound v6 = diagFind(query, AF_INET6, mappedPeer, peerPort, mappedSelf, selfPort);
  if (std::holds_alternative<Listed>(v6)) return v6;
  if (std::holds_alternative<NotListed>(v4) && std::holds_alternative<NotListed>(v6)) return NotListed{};
  return Unavailable{};
}

bool isLoopbackPair(const sockaddr_in& peer, const sockaddr_in& self) {
  return peer.sin_family == AF_INET && self.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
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
  // "sl local_address rem_address st tx_queue rx_queue tr tm->when retrnsmt uid timeout inode ..."
  while (!table.empty()) {
    const auto end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    const auto columns = fields(line);
    if (columns.size() < 10 || !sameKey(columns[1], localKey) || !sameKey(columns[2], remoteKey)) continue;
    // Only an established socket with an inode has an owner; a closing or orphaned one is listed as root's.
    if (columns[3] != "01" || columns[9] == "0") return std::nullopt;
    uid_t uid = 0;
    const auto [last, error] = std::from_chars(columns[7].data(), columns[7].data() + columns[7].size(), uid);
    if (error != std::errc() || last != columns[7].data() + columns[7].size()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

LoopbackPeerOwners::LoopbackPeerOwners() : diagnostics_(openDiagnostics()) {}

LoopbackPeerOwners::~LoopbackPeerOwners() {
  if (diagnostics_ >= 0) ::close(diagnostics_);
}

PeerOwner LoopbackPeerOwners::ownerOf(int connectedSocket) {
  sockaddr_in peer{};
  sockaddr_in self{};
  socklen_t peerLength = sizeof peer;
  socklen_t selfLength = sizeof self;
  if (::getpeername(connectedSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      ::getsockname(connectedSocket, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0)
    return {};
  return ownerOf(peer, self);
}

PeerOwner LoopbackPeerOwners::ownerOf(const sockaddr_in& peer, const sockaddr_in& self) {
  if (!isLoopbackPair(peer, self)) return {};
  const DiagFound found = diagFindClient(diagnostics_, peer, self);
  if (const auto* listed = std::get_if<Listed>(&found)) {
    // A socket that is closing or closed (FIN_WAIT, TIME_WAIT, orphaned: no inode) has no owner any more, and the
    // kernel lists it as root's: its user is unknown.
    if (listed->state != TCP_ESTABLISHED || listed->inode == 0) return {};
    return {PeerOwner::Kind::user, listed->uid};
  }
  if (std::holds_alternative<NotListed>(found)) return {};
  const std::uint16_t peerPort = ntohs(peer.sin_port);
  const std::uint16_t selfPort = ntohs(self.sin_port);
  // Without socket diagnostics (a kernel built without them, or no descriptor to ask with), the tables.
  bool shortage = false;
  if (const auto table = readTable("/proc/net/tcp", shortage))
    if (const auto uid = socketOwnerIn(*table, procNetTcpKey(peer.sin_addr.s_addr, peerPort),
                                       procNetTcpKey(self.sin_addr.s_addr, selfPort)))
      return {PeerOwner::Kind::user, *uid};
  if (const auto table = readTable("/proc/net/tcp6", shortage))
    if (const auto uid = socketOwnerIn(*table, procNetTcp6MappedKey(peer.sin_addr.s_addr, peerPort),
                                       procNetTcp6MappedKey(self.sin_addr.s_addr, selfPort)))
      return {PeerOwner::Kind::user, *uid};
  // A table that could not be read may have listed it: that is no answer.
  return shortage ? PeerOwner{PeerOwner::Kind::unchecked} : PeerOwner{};
}

std::optional<bool> loopbackPeerHeld(const sockaddr_in& peer, const sockaddr_in& self) {
  if (!isLoopbackPair(peer, self)) return std::nullopt;
  int query = -1;
  const DiagFound found = diagFindClient(query, peer, self);
  if (query >= 0) ::close(query);
  if (const auto* listed = std::get_if<Listed>(&found)) return listed->inode != 0;
  if (std::holds_alternative<NotListed>(found)) return false;
  return std::nullopt;
}

}  // namespace tamberlyne::proxy
