#pragma once
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

namespace tamberlyne::proxy {

// The user owning the other end of a TCP connection that came in over IPv4 loopback. TCP carries no credentials
// (SO_PEERCRED is for Unix sockets), so the kernel's socket tables say it: the client's socket is the one whose local
// address is our peer and whose remote address is us. None when no such socket is listed (it is already gone), or
// the connection is not over loopback, or it is listed without an owner: a socket that is no longer established or
// has no inode (closing, closed, orphaned) is listed as root's whoever opened it, so its user is unknown.
std::optional<uid_t> loopbackPeerUid(int connectedSocket);
// The same by the connection's addresses as our side sees them: `peer` the client's, `self` ours.
std::optional<uid_t> loopbackPeerUid(const sockaddr_in& peer, const sockaddr_in& self);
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
