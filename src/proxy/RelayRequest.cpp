#include "proxy/RelayRequest.h"

#include <openssl/evp.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace tamberlyne::proxy {
namespace {

constexpr std::string_view kCrlf = "\r\n";

struct HeaderLine {
  std::string_view name;
  std::string_view line;
};

struct RequestHead {
  std::string_view method;
  std::string_view target;
  std::string_view version;
  std::vector<HeaderLine> headers;
};

// Letters, digits and the listed punctuation; a space, colon, quote or other separator makes a
// method or header name invalid.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

// For the request target: printable ASCII without space. A byte from 0x80 up is refused whether
// char is signed (negative, below 0x21) or not (above 0x7e).
bool isVisible(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// Field values: no control characters but tab (so no line can be smuggled into the head we write).
bool isFieldValue(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return false;
  }
  return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The lines of a head without its blank line; none unless it ends in exactly one blank line.
std::optional<std::vector<std::string_view>> headLines(std::string_view head) {
  constexpr std::string_view kEnd = "\r\n\r\n";
  if (head.size() < kEnd.size() || head.substr(head.size() - kEnd.size()) != kEnd) return std::nullopt;
  // Keeps the last line's CRLF so every line ends in one: "GET / HTTP/1.1\r\nHost: h\r\n\r\n"
  // leaves "GET / HTTP/1.1\r\nHost: h\r\n", split into two lines; find below is never npos.
  std::string_view rest = head.substr(0, head.size() - kEnd.size() + kCrlf.size());
  std::vector<std::string_view> lines;
  while (!rest.empty()) {
    const auto end = rest.find(kCrlf);
    const std::string_view line = rest.substr(0, end);
    // An empty line is a second blank line (a head ending in three CRLFs, or a lone blank line); a
    // bare CR or LF inside a line is refused too.
    if (line.empty() || line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    lines.push_back(line);
    rest.remove_prefix(end + kCrlf.size());
  }
  if (lines.empty()) return std::nullopt;
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whitespace before the colon ("Host : h") or at the start of a line fails the token test; the
// value, trimmed of outer spaces and tabs, is checked only for control characters.
std::optional<HeaderLine> headerLine(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, colon);
  if (!isToken(name) || !isFieldValue(trimmed(line.substr(colon + 1)))) return std::nullopt;
  return HeaderLine{name, line};
}

std::optional<RequestHead> parseRequestHead(std::string_view head) {
  const auto lines = headLines(head);
  if (!lines) return std::nullopt;
  const std::string_view requestLine = lines->front();
  // The method ends at the first space and the target at the second; the rest is the version, so a
  // target holding a space pushes text into the version and fails its exact match.
  const auto firstSpace = requestLine.find(' ');
  const auto secondSpace = requestLine.find(' ', firstSpace == std::string_view::npos ? 0 : firstSpace + 1);
  if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return std::nullopt;
  RequestHead parsed{requestLine.substr(0, firstSpace),
                     requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1),
                     requestLine.substr(secondSpace + 1),
                     {}};
  if (!isToken(parsed.method) || !isVisible(parsed.target)) return std::nullopt;
  if (parsed.version != "HTTP/1.1" && parsed.version != "HTTP/1.0") return std::nullopt;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    auto header = headerLine((*lines)[i]);
    if (!header) return std::nullopt;  // obsolete line folding included: it starts with a space
    parsed.headers.push_back(*header);
  }
  return parsed;
}

bool isPort(std::string_view text) {
  // One to five digits that from_chars consumes whole, 1 to 65535: "0", "65536" and "+80" are
  // refused, "080" reads as 80.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 65535;
}

// host:port, the host a name, an IPv4 address or a bracketed IPv6 address.
bool isAuthority(std::string_view target) {
  // The last colon splits off the port, so a bracketed IPv6 host keeps its colons: "[::1]:443"
  // gives "[::1]" and 443. Inside brackets only the characters are checked; user information
  // ("u@h") or an empty host is refused.
  const auto colon = target.rfind(':');
  if (colon == std::string_view::npos || !isPort(target.substr(colon + 1))) return false;
  const std::string_view host = target.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inside = host.substr(1, host.size() - 2);
    return !inside.empty() && inside.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
  }
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~' || c == '%'))
      return false;
  return true;
}

// The authority with the scheme's port when it names none; none when it has an empty port or no valid host.
std::optional<std::string> withPort(std::string_view authority, std::string_view defaultPort) {
  std::string full(authority);
  const auto lastColon = full.rfind(':');
  const auto bracket = full.rfind(']');
  // A last colon before the closing bracket belongs to an IPv6 host, so no port was named: "h"
  // becomes "h:80", "[::1]" becomes "[::1]:80", while "h:" keeps its empty port and fails below.
  if (lastColon == std::string::npos || (bracket != std::string::npos && lastColon < bracket))
    full.append(":").append(defaultPort);
  if (!isAuthority(full)) return std::nullopt;
  return full;
}

// http://host[:port][/path][?query], the host a valid one (no user information, no empty host).
bool isAbsoluteHttpTarget(std::string_view target) {
  constexpr std::string_view kScheme = "http://";
  if (!startsWithIgnoringCase(target, kScheme)) return false;
  const std::string_view rest = target.substr(kScheme.size());
  const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  return withPort(rest.substr(0, authorityEnd), "80").has_value();
}

struct WebSocketTarget {
  std::string authority;  // host:port, port 80 unless given
  std::string pathAndQuery;
};

// ws://host[:port][/path][?query]
std::optional<WebSocketTarget> webSocketTarget(std::string_view target) {
  constexpr std::string_view kScheme = "ws://";
  if (!startsWithIgnoringCase(target, kScheme)) return std::nullopt;
  const std::string_view rest = target.substr(kScheme.size());
  const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  // A fragment is refused here when it directly follows the authority, and below when it follows
  // the path.
  if (authorityEnd < rest.size() && rest[authorityEnd] == '#') return std::nullopt;
  const auto authority = withPort(rest.substr(0, authorityEnd), "80");
  if (!authority) return std::nullopt;
  WebSocketTarget parsed{*authority, std::string(rest.substr(authorityEnd))};
  if (parsed.pathAndQuery.find('#') != std::string::npos) return std::nullopt;
  if (parsed.pathAndQuery.empty() || parsed.pathAndQuery.front() == '?') parsed.pathAndQuery.insert(0, "/");
  return parsed;
}

bool isNamed(const HeaderLine& header, std::string_view name) { return equalsIgnoringCase(header.name, name); }

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// How a message with these header lines frames its body, by Content-Length and Transfer-Encoding; none when that is
// ambiguous. `untilClose` is what a message with neither has (a response; a request has no body then).
std::optional<BodyFraming> framingOf(const std::vector<HeaderLine>& headers, BodyFraming withNeither) {
  std::optional<std::uint64_t> length;
  bool encoded = false;
  bool chunked = false;
  for (const auto& header : headers) {
    // The colon is always found: headerLine accepted only lines that have one.
    const std::string_view value = trimmed(header.line.substr(header.line.find(':') + 1));
    if (isNamed(header, "Content-Length")) {
      std::uint64_t parsed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
      // Digits only, at most 18, so the value fits in 64 bits; a list such as "5, 5", a sign or an
      // empty value is refused, while a repeated equal length passes.
      if (!isDigits(value) || value.size() > 18 || error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
      if (length && *length != parsed) return std::nullopt;  // two differing lengths
      length = parsed;
    } else if (isNamed(header, "Transfer-Encoding")) {
      // Only the last coding of all the lines counts: it must be chunked, or the body's end is unknown.
      std::string_view last = value;
      // Each Transfer-Encoding line overwrites chunked, so the last coding of the last line
      // decides: "gzip, chunked" is chunked, while "chunked, gzip" gives no framing.
      if (const auto comma = value.rfind(','); comma != std::string_view::npos) last = trimmed(value.substr(comma + 1));
      if (value.empty()) return std::nullopt;
      encoded = true;
      chunked = equalsIgnoringCase(last, "chunked");
    }
  }
  if (encoded && length) return std::nullopt;  // Content-Length beside Transfer-Encoding
  if (encoded) return chunked ? BodyFraming{BodyFraming::Kind::chunked, 0} : std::optional<BodyFraming>();
  // Content-Length: 0 is treated as no body; any other length is read to exactly that count.
  if (length) return *length == 0 ? BodyFraming{} : BodyFraming{BodyFraming::Kind::length, *length};
  return withNeither;
}

// Phrases for the statuses the relay writes itself; any other status, such as one passed on from
// the pool proxy, reads "Error".
std::string_view reasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 431: return "Request Header Fields Too Large";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

}  // namespace

std::string basicCredentials(const AuthProxy& upstream) {
  const std::string plain = upstream.username + ":" + upstream.password;
  // Room for 4 output bytes per 3 input bytes, rounded up, plus the NUL EVP_EncodeBlock writes:
  // "u:p" needs 5. Resizing to the returned length drops the NUL.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(plain.data()),
                                     static_cast<int>(plain.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return "Basic " + encoded;
}

std::variant<RelayRequest, RelayRefusal> prepareRelayRequest(std::string_view head, const AuthProxy& upstream) {
  const auto parsed = parseRequestHead(head);
  if (!parsed) return RelayRefusal{400, "http_request_error"};
  // A proxy that answers a TRACE itself (as Max-Forwards: 0 asks) would echo it back, our credentials in it.
  if (equalsIgnoringCase(parsed->method, "TRACE") || equalsIgnoringCase(parsed->method, "TRACK"))
    return RelayRefusal{405, "http_request_denied"};
  RelayRequest request;
  request.target = std::string(parsed->target);
  std::string_view requestTarget = parsed->target;
  std::optional<WebSocketTarget> webSocket;
  if (parsed->method == "CONNECT") {
    if (!isAuthority(parsed->target)) return RelayRefusal{400, "http_request_error"};
    request.kind = RelayRequest::Kind::tunnel;
  } else if ((webSocket = webSocketTarget(parsed->target))) {
    request.kind = RelayRequest::Kind::webSocket;
    requestTarget = webSocket->pathAndQuery;
  } else {
    // Only what a proxy client sends: an https address is tunnelled, a path alone is a request for a web server.
    if (!isAbsoluteHttpTarget(parsed->target)) return RelayRefusal{400, "http_request_error"};
    request.kind = RelayRequest::Kind::forward;
  }

  bool upgrade = false;
  for (const auto& header : parsed->headers) upgrade = upgrade || isNamed(header, "Upgrade");
  const auto body = framingOf(parsed->headers, BodyFraming{});
  if (!body) return RelayRefusal{400, "http_request_error"};
  // A tunnel's request has no body: what follows its head is the tunnel's. A coding of an HTTP/1.0 request is
  // unknown to its own version.
  if (request.kind == RelayRequest::Kind::tunnel && body->kind != BodyFraming::Kind::none)
    return RelayRefusal{400, "http_request_error"};
  if (body->kind == BodyFraming::Kind::chunked && parsed->version != "HTTP/1.1")
    return RelayRefusal{400, "http_request_error"};
  request.body = *body;
  request.upgrade = upgrade && request.kind != RelayRequest::Kind::tunnel;
  // A HEAD answer has no body whatever its headers say; the relay passes this to parseAnswerHead
  // for the site's answer.
  request.headMethod = parsed->method == "HEAD";
  // A forwarded request is the only one on its connection, unless it switches protocols.
  const bool closeAfter = request.kind == RelayRequest::Kind::forward && !upgrade;

  std::string out;
  out.append(parsed->method).append(" ").append(requestTarget).append(" ").append(parsed->version).append(kCrlf);
  for (const auto& header : parsed->headers) {
    // The client's own proxy credentials and Proxy-Connection never go upstream; ours are added
    // below. Connection and Keep-Alive are dropped only when Connection: close replaces them, so
    // an upgrade keeps Connection: Upgrade.
    if (isNamed(header, "Proxy-Authorization") || isNamed(header, "Proxy-Connection")) continue;
    if (closeAfter && (isNamed(header, "Connection") || isNamed(header, "Keep-Alive"))) continue;
    out.append(header.line).append(kCrlf);
  }
  const std::string credentials = "Proxy-Authorization: " + basicCredentials(upstream) + std::string(kCrlf);
  if (webSocket) {
    // The handshake goes to the site inside the tunnel, without anything meant for a proxy.
    request.tunnelledHead = std::move(out).append(kCrlf);
    // The pool proxy sees only a CONNECT to the site's authority with our credentials; the
    // rewritten client head waits in tunnelledHead until the tunnel is open.
    request.upstreamHead = "CONNECT " + webSocket->authority + " HTTP/1.1\r\nHost: " + webSocket->authority +
                           "\r\n" + credentials + "\r\n";
    return request;
  }
  // Credentials go last: "CONNECT h:443 HTTP/1.1\r\nHost: h:443\r\n\r\n" goes out with its Host
  // line and then Proxy-Authorization, with no Connection: close, as a tunnel keeps its
  // connection.
  out.append(credentials);
  if (closeAfter) out.append("Connection: close").append(kCrlf);
  out.append(kCrlf);
  request.upstreamHead = std::move(out);
  return request;
}

std::optional<int> responseStatus(std::string_view head) {
  // "HTTP/1.x NNN reason"
  if (head.size() < 12 || !head.starts_with("HTTP/1.") || head[8] != ' ') return std::nullopt;
  // The three digits follow "HTTP/1.x ", and the next byte, if any, must be a space or CR:
  // "HTTP/1.1 200 OK" and "HTTP/1.1 200\r\n" give 200, "HTTP/1.1 2000" gives none.
  const std::string_view code = head.substr(9, 3);
  if (head.size() > 12 && head[12] != ' ' && head[12] != '\r') return std::nullopt;
  int status = 0;
  const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), status);
  if (error != std::errc() || end != code.data() + code.size() || status < 100 || status > 999) return std::nullopt;
  return status;
}

std::optional<AnswerHead> parseAnswerHead(std::string_view head, bool headMethod) {
  const auto lines = headLines(head);
  if (!lines) return std::nullopt;
  const std::string_view statusLine = lines->front();
  const auto status = responseStatus(statusLine);
  // Statuses above 599 are refused here, and the reason phrase may hold no control character, as
  // the line is forwarded to the client.
  if (!status || *status > 599 || !isFieldValue(statusLine)) return std::nullopt;
  std::vector<HeaderLine> headers;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    auto header = headerLine((*lines)[i]);
    if (!header) return std::nullopt;
    headers.push_back(*header);
  }
  const auto body = framingOf(headers, BodyFraming{BodyFraming::Kind::untilClose, 0});
  if (!body) return std::nullopt;
  AnswerHead answer{*status, *body};
  // These answers have no body whatever their headers say, so a length on them is never waited
  // for.
  if (headMethod || *status < 200 || *status == 204 || *status == 304) answer.body = BodyFraming{};
  return answer;
}

// A chunked body starts at its first size line with remaining_ at 0 for the hex digits to build
// on; a length body starts in its data.
BodyReader::BodyReader(BodyFraming framing)
    : state_(framing.kind == BodyFraming::Kind::none         ? State::done
             : framing.kind == BodyFraming::Kind::length     ? State::data
             : framing.kind == BodyFraming::Kind::untilClose ? State::untilClose
                                                             : State::size),
      chunked_(framing.kind == BodyFraming::Kind::chunked),
      remaining_(framing.length) {}

// Returns how many leading bytes of data belong to the body; the rest stays for the caller. With
// 10 bytes left and 15 given it takes 10 and is done, leaving 5; an until-close body takes
// everything and never finishes.
std::size_t BodyReader::take(std::string_view data) {
  switch (state_) {
    case State::done:
    case State::failed:
      return 0;
    case State::untilClose:
      return data.size();
    default:
      break;
  }
  if (chunked_) return takeChunked(data);
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, data.size()));
  remaining_ -= count;
  if (remaining_ == 0) state_ = State::done;
  return count;
}

bool BodyReader::takesLineByte(char c) {
  constexpr std::size_t kMaxLineBytes = 16 * 1024;  // extensions and trailers together
  // The count runs across all extension and trailer bytes of the body and is never reset per line;
  // a control byte fails before it is counted.
  return !((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) && ++lineBytes_ <= kMaxLineBytes;
}

std::size_t BodyReader::takeChunked(std::string_view data) {
  std::size_t used = 0;
  while (used < data.size() && state_ != State::done && state_ != State::failed) {
    const char c = data[used];
    switch (state_) {
      case State::data: {
        // Chunk data is taken in one step; the continue skips the increment below, as used has
        // already moved past it.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, data.size() - used));
        used += count;
        remaining_ -= count;
        if (remaining_ == 0) state_ = State::dataEnd;  // a chunk's data ends with a line end
        continue;
      }
      case State::size: {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hex) {
          // At most 15 hex digits, leading zeros included, keep remaining_ below 2^60, so
          // multiplying by 16 cannot overflow: "1a" builds 1, then 26.
          if (++sizeDigits_ > 15) state_ = State::failed;
          remaining_ = remaining_ * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        } else if (sizeDigits_ > 0 && (c == ';' || c == ' ' || c == '\t')) {
          state_ = State::extension;
        } else if (sizeDigits_ > 0 && c == '\r') {
          state_ = State::sizeEnd;
        } else {
          state_ = State::failed;
        }
        break;
      }
      case State::extension:
        if (c == '\r') state_ = State::sizeEnd;
        else if (!takesLineByte(c)) state_ = State::failed;
        break;
      case State::sizeEnd:
        if (c != '\n') {
          state_ = State::failed;
        } else if (remaining_ == 0) {
          state_ = State::trailer;  // the last chunk: trailers, then a blank line
          trailerLineEmpty_ = true;
        } else {
          state_ = State::data;
        }
        break;
      case State::dataEnd:
        state_ = c == '\r' ? State::dataEndLf : State::failed;
        break;
      case State::dataEndLf:
        if (c == '\n') {
          state_ = State::size;
          sizeDigits_ = 0;
          remaining_ = 0;
        } else {
          state_ = State::failed;
        }
        break;
      // For "0\r\n\r\n": size 0, CR and LF enter the trailer, then CR and LF on the empty line
      // finish the body, 5 bytes taken.
      case State::trailer:
        if (c == '\r') state_ = State::trailerEnd;
        else if (!takesLineByte(c)) state_ = State::failed;
        else trailerLineEmpty_ = false;
        break;
      case State::trailerEnd:
        if (c != '\n') state_ = State::failed;
        else if (trailerLineEmpty_) state_ = State::done;
        else {
          state_ = State::trailer;
          trailerLineEmpty_ = true;
        }
        break;
      default:
        break;
    }
    ++used;
  }
  // On failure the byte that failed, already counted by the loop, is left out, so only the bytes
  // before it are passed on.
  return state_ == State::failed ? used - 1 : used;
}

std::string relayAnswer(int status, std::string_view error) {
  // relayAnswer(502, "connection_refused") gives "HTTP/1.1 502 Bad Gateway", a Proxy-Status line
  // naming the relay with error=connection_refused, Content-Length: 0 and Connection: close, then
  // the blank line.
  std::string out = "HTTP/1.1 " + std::to_string(status) + " ";
  out.append(reasonPhrase(status)).append(kCrlf);
  out.append("Proxy-Status: ").append(kRelayProxyStatusName).append("; error=").append(error).append(kCrlf);
  out.append("Content-Length: 0\r\nConnection: close\r\n\r\n");
  return out;
}

std::string forwardedResponseHead(std::string_view head) {
  const auto status = responseStatus(head);
  // A switch keeps its connection; so does an interim answer, which the final one follows on it.
  const bool switching = status && *status < 200;
  std::string out;
  // Drops only the final CRLF, so every line, the last header included, still ends in CRLF for the
  // split below.
  std::string_view rest = head.substr(0, head.size() >= 2 ? head.size() - 2 : 0);  // the lines, each with its CRLF
  bool first = true;
  while (!rest.empty()) {
    const auto end = rest.find(kCrlf);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + kCrlf.size());
    if (!first) {
      const std::string_view name = line.substr(0, line.find(':'));
      // The status line is copied unchanged. The pool proxy's challenge and status headers never
      // reach the client; hop-by-hop headers are dropped only from a final answer, which gets
      // Connection: close instead, so a 101 keeps Connection: Upgrade.
      if (equalsIgnoringCase(name, "Proxy-Authenticate") || equalsIgnoringCase(name, "Proxy-Status")) continue;
      if (!switching && (equalsIgnoringCase(name, "Connection") || equalsIgnoringCase(name, "Keep-Alive") ||
                         equalsIgnoringCase(name, "Proxy-Connection")))
        continue;
    }
    first = false;
    out.append(line).append(kCrlf);
  }
  if (!switching) out.append("Connection: close").append(kCrlf);
  out.append(kCrlf);
  return out;
}

bool isCredentialRefusal(RelayRequest::Kind kind, int status) {
  // A 407 is always a refusal of our credentials; a 401 is one only for a CONNECT, which the pool
  // proxy answers before any site is reached, while a forwarded request's 401 may come from the
  // site.
  return status == 407 || (kind != RelayRequest::Kind::forward && status == 401);
}

}  // namespace tamberlyne::proxy
