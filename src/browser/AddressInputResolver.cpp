#include "browser/AddressInputResolver.h"

#include "core/Text.h"

namespace tamberlyne::browser {

namespace {
bool isQueryAllowed(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kOthers = "-._~!$&'()*+,;=:@/?";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string percentEncodeForQuery(std::string_view text) { return percentEncodeExcept(text, isQueryAllowed); }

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
  return Url::parse("https://" + std::string(kWebSearchHost) + "/search?q=" + percentEncodeForQuery(trimmed));
}

}  // namespace tamberlyne::browser
