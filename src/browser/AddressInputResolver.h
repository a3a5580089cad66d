#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "browser/Url.h"

namespace tamberlyne::browser {

// The web search engine that text which is no address goes to, as https://<host>/search?q=<text>.
inline constexpr std::string_view kWebSearchHost = "www.google.com";

// Typed address text to the URL a tab loads: "about:blank" as is, a parsable text with "://" as is, a dotted text
// without spaces with "https://" in front, anything else a web search for the whole text as typed. None for blank
// text. Never touches the network.
// Addresses are parsed as typed: an international host name becomes its ASCII form and characters a URI cannot hold
// are percent-encoded ("münchen.de" is https://xn--mnchen-3ya.de, "https://example.org/a b" is …/a%20b).
std::optional<Url> resolveAddressInput(std::string_view text);

// Percent-encodes UTF-8 text as the value of a URL query parameter, so that it is read back whole: letters, digits
// and -._~!$'()*,;:@/? stay, all else is %XX ("&", "=" and "+" among them).
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace tamberlyne::browser
