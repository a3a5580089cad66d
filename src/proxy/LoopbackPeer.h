#pragma once
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

namespace tamberlyne::proxy {

// The owner of a client's end of a TCP connection that came in over IPv4 loopback, as the kernel lists it.
struct PeerOwner {
  enum class Kind {
    user,       // the socket is listed, established, and `uid`'s
    nobody,     // not listed (already gone), not over loopback, or listed without an owner: a socket that is no
                // longer established or has no inode (closing, closed, orphaned) is listed as root's whoever opened it
    unchecked,  // the kernel's tables could not be read for want of a descriptor or memory: ask again later
  };
  Kind kind = Kind::nobody;
  uid_t uid = 0;  // with `user`
  bool operator==(const PeerOwner&) const = default;
};

// Finds the owners of loopback clients. TCP carries no credentials (SO_PEERCRED is for Unix sockets), so the kernel's
// socket tables say it: the client's socket is the one whose local address is our peer and whose remote address is
// us. It asks the kernel's socket-diagnostics interface through one socket kept open from one question to the next,
// so that a question needs no descriptor of its own (a full table would refuse one); the /proc tables stand in where
// that interface is missing. For one thread at a time.
class LoopbackPeerOwners {
 public:
  LoopbackPeerOwners();
  ~LoopbackPeerOwners();
  LoopbackPeerOwners(const LoopbackPeerOwners&) = delete;
  LoopbackPeerOwners& operator=(const LoopbackPeerOwners&) = delete;

  PeerOwner ownerOf(int connectedSocket);
  // The same by the connection's addresses as our side sees them: `peer` the client's, `self` ours.
  PeerOwner ownerOf(const sockaddr_in& peer, const sockaddr_in& self);

 private:
  int diagnostics_ = -1;  // the socket-diagnostics socket, while one is open
};

// Whether a process still holds the client's socket of a loopback connection, however it is shut: a client that only
// shut its sending side does, one that closed its socket does not (the kernel lists it without an inode, or no longer
// at all). None when the kernel's socket diagnostics cannot answer. One lookup by address, answered at once.
std::optional<bool> loopbackPeerHeld(const sockaddr_in& peer, const sockaddr_in& self);

// The table key of an IPv4 socket address in /proc/net/tcp ("0100007F:1F90"), and of the same address as an IPv4
// client on an IPv6 socket in /proc/net/tcp6.
std::string procNetTcpKey(std::uint32_t networkOrderAddress, std::uint16_t port);
std::string procNetTcp6MappedKey(std::uint32_t networkOrderAddress, std::uint16_t port);

// The uid column of the row whose local and remote address columns are the given keys, in the text of a
// /proc/net/tcp or /proc/net/tcp6 table; none when that row's socket is not established or has no inode.
std::optional<uid_t> socketOwnerIn(std::string_view table, std::string_view localKey, std::string_view remoteKey);

}  // namespace tamberlyne::proxy
