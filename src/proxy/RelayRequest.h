#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proxy/AuthProxy.h"

namespace tamberlyne::proxy {

// What the loopback relay reads from a browser session and what it writes to the pool proxy for it. The relay is
// the only place that puts a pool proxy's credentials on the wire: the browser speaks to the relay without any.
// Pure text in, text out; the sockets live in ProxyRelay.

// The longest request or response head the relay takes, its blank line included; a longer one is refused.
inline constexpr std::size_t kMaxRelayHeadBytes = 64 * 1024;

// How the end of a message's body is known: it has none, a length, chunks, or it ends when the connection does.
struct BodyFraming {
  enum class Kind { none, length, chunked, untilClose };
  Kind kind = Kind::none;
  std::uint64_t length = 0;
  bool operator==(const BodyFraming&) const = default;
};

// Follows a body through the bytes that come after its head, read by read: which of them belong to it and when it
// has ended, so that nothing after it is taken for part of it.
class BodyReader {
 public:
  explicit BodyReader(BodyFraming framing);
  // How many leading bytes of `data` belong to the body; fewer than all once it ends or turns out malformed.
  std::size_t take(std::string_view data);
  bool done() const { return state_ == State::done; }
  bool failed() const { return state_ == State::failed; }

 private:
  enum class State { size, extension, sizeEnd, data, dataEnd, dataEndLf, trailer, trailerEnd, done, failed, untilClose };
  std::size_t takeChunked(std::string_view data);
  bool takesLineByte(char c);  // a byte of a chunk extension or a trailer: no control character, within bounds
  State state_;
  bool chunked_;
  std::uint64_t remaining_ = 0;  // of a length body or of the current chunk
  std::size_t sizeDigits_ = 0;
  std::size_t lineBytes_ = 0;    // of the current chunk extension or trailer line, and all trailers together
  bool trailerLineEmpty_ = true;
};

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
  BodyFraming body;          // of the forwarded request or the tunnelled handshake; a tunnel's request has none
  bool upgrade = false;      // asks to switch protocols: only a 101 answer keeps the connection for more bytes
  bool headMethod = false;   // a HEAD request, whose answer has no body whatever its head says
  bool operator==(const RelayRequest&) const = default;
};

struct RelayRefusal {
  int status = 400;
  std::string error;  // a Proxy-Status error token
  bool operator==(const RelayRefusal&) const = default;
};

// Takes one request head (through the blank line) as a proxy client sends it: CONNECT to an authority, or a plain
// http or ws request in absolute form with a valid host. Anything else (a request meant for a web server, an https
// address in absolute form, a malformed line, a body whose end is ambiguous: Content-Length with
// Transfer-Encoding, differing lengths, a coding that does not end in chunked) is refused, and so are TRACE and
// TRACK (405), whose echo would carry the relay's credentials. The target's host is passed on as written: the relay
// resolves no name of its own.
std::variant<RelayRequest, RelayRefusal> prepareRelayRequest(std::string_view head, const AuthProxy& upstream);

// "Basic <base64 of username:password>"
std::string basicCredentials(const AuthProxy& upstream);

// The status code of a response head, none when the status line is malformed.
std::optional<int> responseStatus(std::string_view head);

// An answer head from the pool proxy or a site, read strictly: the status and how its body ends (`headMethod`: the
// answer to a HEAD request). None when it is malformed: a bad status line or header line, a bare CR or LF, a NUL or
// any other control character, or a body whose end is ambiguous.
struct AnswerHead {
  int status = 0;
  BodyFraming body;
};
std::optional<AnswerHead> parseAnswerHead(std::string_view head, bool headMethod);

// The answer to a tunnel the pool proxy opened.
inline constexpr std::string_view kTunnelEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

// The relay's own answer: the status, a Proxy-Status naming the relay and the error, no body, and the connection
// closes. Nothing of the pool proxy's answer is in it, so no proxy challenge ever reaches the browser.
std::string relayAnswer(int status, std::string_view error);

// The pool proxy's answer to a forwarded request, as the browser gets it: without proxy challenges or anyone's
// Proxy-Status, and closing the connection after it (the relay carries one request per connection), except a
// protocol switch, which keeps the connection as it is, and an interim (1xx) answer, which the final one follows.
std::string forwardedResponseHead(std::string_view head);

// Whether the pool proxy refused our credentials, by its status for a request of this kind. The answer to a
// tunnel is always the proxy's own, so 401 counts too (some proxies use it); through a forwarded request a 401 may
// be the site's, so only 407 does.
bool isCredentialRefusal(RelayRequest::Kind kind, int status);

}  // namespace tamberlyne::proxy
