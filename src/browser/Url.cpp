#include "browser/Url.h"

#include <glib.h>

#include <algorithm>

#include "core/Text.h"

namespace tamberlyne::browser {

namespace {
// The characters RFC 3986 allows in a URI: unreserved, reserved and the percent sign.
bool isUriCharacter(unsigned char c) {
  if (g_ascii_isalnum(c)) return true;
  static constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

// The characters of a host name, an IP literal or a port in an authority.
bool isHostCharacter(unsigned char c) {
  if (g_ascii_isalnum(c)) return true;
  static constexpr std::string_view kOthers = "-._~!$&'()*+,;=%[]:";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isSchemeCharacter(unsigned char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; }

// Every character a URI cannot hold as %XX; a "%" that begins no escape stands for itself, so it is escaped too.
std::string escapeForUri(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool beginsEscape = i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2]);
    escaped += text[i] == '%' && !beginsEscape ? "%25" : std::string(1, text[i]);
  }
  return percentEncodeExcept(escaped, isUriCharacter);
}
}  // namespace

std::string percentEncodeExcept(std::string_view text, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<Url> Url::parseEngineAddress(std::string_view text) { return parse(escapeForUri(text)); }

std::optional<Url> Url::parseTypedAddress(std::string_view text) {
  const auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, separator);
  if (!g_ascii_isalpha(scheme.front()) ||
      !std::all_of(scheme.begin(), scheme.end(), [](char c) { return isSchemeCharacter(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  const std::size_t authorityStart = separator + 3;
  const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
  const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
  const auto at = authority.rfind('@');
  const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
  const std::string_view hostAndPort = authority.substr(hostStart);
  // An IP literal ("[::1]") keeps its colons; otherwise a colon begins the port.
  const std::size_t hostLength =
      hostAndPort.starts_with('[') ? hostAndPort.size() : std::min(hostAndPort.find(':'), hostAndPort.size());
  std::string host(hostAndPort.substr(0, hostLength));
  if (std::any_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    if (!g_utf8_validate(host.data(), static_cast<gssize>(host.size()), nullptr)) return std::nullopt;
    g_autofree char* ascii = g_hostname_to_ascii(host.c_str());
    if (ascii == nullptr) return std::nullopt;
    host = ascii;
  }
  const std::string rest(hostAndPort.substr(hostLength));
  if (!std::all_of(host.begin(), host.end(), [](char c) { return isHostCharacter(static_cast<unsigned char>(c)); }) ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return isHostCharacter(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  const std::string userInfo(authority.substr(0, hostStart));
  return parse(std::string(text.substr(0, authorityStart)) + escapeForUri(userInfo) + host + rest +
               escapeForUri(text.substr(authorityEnd)));
}

std::optional<Url> Url::parse(std::string_view text) {
  for (unsigned char c : text)
    if (!isUriCharacter(c)) return std::nullopt;
  std::string owned(text);
  g_autoptr(GUri) uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr);
  // Escapes of bytes that are no UTF-8 ("%E9" from a Latin-1 page, "%00") are valid in a URI, but GLib refuses to
  // decode them; such a path, query or fragment is then kept as written. The host must still decode.
  if (uri == nullptr) {
    uri = g_uri_parse(owned.c_str(),
                      static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
                                             G_URI_FLAGS_ENCODED_FRAGMENT),
                      nullptr);
  }
  if (uri == nullptr) return std::nullopt;
  Url url;
  url.text_ = std::move(owned);
  url.scheme_ = core::toLowerAscii(g_uri_get_scheme(uri));
  if (const char* host = g_uri_get_host(uri); host != nullptr && *host != '\0') url.host_ = host;
  url.path_ = g_uri_get_path(uri);
  if (int port = g_uri_get_port(uri); port >= 0) url.port_ = port;
  return url;
}

}  // namespace tamberlyne::browser
