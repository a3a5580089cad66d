#include "browser/AddressInputResolver.h"

#include "core/Text.h"

namespace tamberlyne::browser {

namespace {
// The characters a query allows, less those that would end or change a value there: "&" begins the next parameter,
// "=" parts a name from its value and "+" reads as a space, so "AT&T" or "c++" would reach the engine cut short.
bool isQueryValueAllowed(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kOthers = "-._~!$'()*,;:@/?";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string percentEncodeQueryValue(std::string_view text) { return percentEncodeExcept(text, isQueryValueAllowed); }

std::optional<Url> resolveAddressInput(std::string_view text) {
  const std::string trimmed = core::trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed == "about:blank") return Url::parse(trimmed);
  if (trimmed.find("://") != std::string::npos) {
    if (auto url = Url::parseTypedAddress(trimmed)) return url;
  }
  if (trimmed.find('.') != std::string::npos && trimmed.find(' ') == std::string::npos) {
    if (auto url = Url::parseTypedAddress("https://" + trimmed)) return url;
  }
  return Url::parse("https://" + std::string(kWebSearchHost) + "/search?q=" + percentEncodeQueryValue(trimmed));
}

}  // namespace tamberlyne::browser
