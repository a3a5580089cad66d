#include "browser/Url.h"

#include <glib.h>

#include "core/Text.h"

namespace tamberlyne::browser {

namespace {
// The characters RFC 3986 allows in a URI: unreserved, reserved and the percent sign.
bool isUriCharacter(unsigned char c) {
  if (g_ascii_isalnum(c)) return true;
  static constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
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

std::optional<Url> Url::parseEngineAddress(std::string_view text) {
  // A "%" that begins no escape stands for itself, so it is escaped too.
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool beginsEscape = i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2]);
    escaped += text[i] == '%' && !beginsEscape ? "%25" : std::string(1, text[i]);
  }
  return parse(percentEncodeExcept(escaped, isUriCharacter));
}

std::optional<Url> Url::parse(std::string_view text) {
  for (unsigned char c : text)
    if (!isUriCharacter(c)) return std::nullopt;
  std::string owned(text);
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr);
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
  g_uri_unref(uri);
  return url;
}

}  // namespace tamberlyne::browser
