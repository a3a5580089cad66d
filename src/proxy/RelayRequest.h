#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proxy/AuthProxy.h"

namespace tamberlyne::proxy {

// What the loopback relay reads from a browser session and what it writes to the pool proxy for it. The relay is
// the only place that puts a pool proxy's credentials on the wire: the browser speaks to the relay without any.
// Pure text in, text out; the sockets live in ProxyRelay.

// The longest request or response head the relay reads before giving up on the peer.
inline constexpr std::size_t kMaxRelayHeadBytes = 64 * 1024;

// The relay's own answers carry this name in a Proxy-Status header, so a tab can tell them from a site's page.
inline constexpr std::string_view kRelayProxyStatusName = "tamberlyne-relay";

struct RelayRequest {
  // A tunnel the client asked for (https, wss); a plain http request; a plain WebSocket handshake (ws), which goes
  // through a tunnel to its host, as proxies carry WebSockets.
  enum class Kind { tunnel, forward, webSocket };
  Kind kind = Kind::tunnel;
  std::string target;        // as the client sent it: "host:port" to tunnel to, or the absolute address
  std::string upstreamHead;  // the head for the pool proxy: the client's, or the tunnel's, with our credentials
  std::string tunnelledHead;  // a WebSocket handshake in origin form, sent through the tunnel once it is open
  bool operator==(const RelayRequest&) const = default;
};

struct RelayRefusal {
  int status = 400;
  std::string error;  // a Proxy-Status error token
  bool operator==(const RelayRefusal&) const = default;
};

// Takes one request head (through the blank line) as a proxy client sends it: CONNECT to an authority, or a plain
// http or ws request in absolute form. Anything else (a request meant for a web server, an https address in
// absolute form, a malformed line) is refused. The target's host is passed on as written: the relay resolves no
// name of its own.
std::variant<RelayRequest, RelayRefusal> prepareRelayRequest(std::string_view head, const AuthProxy& upstream);

// "Basic <base64 of username:password>"
std::string basicCredentials(const AuthProxy& upstream);

// The status code of a response head, none when the status line is malformed.
std::optional<int> responseStatus(std::string_view head);

// The answer to a tunnel the pool proxy opened.
inline constexpr std::string_view kTunnelEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

// The relay's own answer: the status, a Proxy-Status naming the relay and the error, no body, and the connection
// closes. Nothing of the pool proxy's answer is in it, so no proxy challenge ever reaches the browser.
std::string relayAnswer(int status, std::string_view error);

// The pool proxy's answer to a forwarded request, as the browser gets it: without proxy challenges or anyone's
// Proxy-Status, and closing the connection after it (the relay carries one request per connection), except a
// protocol switch, which keeps the connection as it is.
std::string forwardedResponseHead(std::string_view head);

// Whether the pool proxy refused our credentials, by its status for a request of this kind. The answer to a
// tunnel is always the proxy's own, so 401 counts too (some proxies use it); through a forwarded request a 401 may
// be the site's, so only 407 does.
bool isCredentialRefusal(RelayRequest::Kind kind, int status);

}  // namespace tamberlyne::proxy
