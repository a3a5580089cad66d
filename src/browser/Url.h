#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tamberlyne::browser {

// An absolute URL that keeps the text it was made from as its absolute string; it is never re-serialized from its
// parts, so addresses shown and stored are exactly what was loaded. "Parses" means: RFC 3986 syntax with a scheme
// (GLib's strict parser), no characters outside the URI set (spaces, non-ASCII) unless percent-encoded.
class Url {
 public:
  static std::optional<Url> parse(std::string_view text);
  // An address as the web engine reports it. The engine leaves some characters unencoded that a URI may not hold
  // ("|", "^", "{", "}", "`" and the like); they are percent-encoded first, so the page's address is never lost.
  static std::optional<Url> parseEngineAddress(std::string_view text);
  // An address as a person types it, "<scheme>://…": a host name with letters outside ASCII is written in its ASCII
  // (IDNA) form, and characters a URI cannot hold (spaces, non-ASCII) are percent-encoded after the host. None when
  // the scheme or the host is no valid one (a host with a space, a tab or bytes that are no UTF-8).
  static std::optional<Url> parseTypedAddress(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // lower-case
  const std::optional<std::string>& host() const { return host_; }  // none when the URL has no or an empty host
  const std::string& path() const { return path_; }
  std::optional<int> port() const { return port_; }

  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::optional<std::string> host_;
  std::string path_;
  std::optional<int> port_;
};

// Writes every byte of `text` for which `keep` is false as %XX (upper-case hexadecimal digits).
std::string percentEncodeExcept(std::string_view text, bool (*keep)(unsigned char));

}  // namespace tamberlyne::browser
