// Text typed into the address field, and addresses as the web engine reports them. Non-blank text always resolves
// to an address that parses again to itself; a search's text never holds a character that would end or change the
// query's value; an engine address that parses as it stands is never lost.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "browser/AddressInputResolver.h"
#include "browser/Url.h"
#include "core/Text.h"

namespace {

using namespace tamberlyne;

bool isQueryValueCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~!$'()*,;:@/?%").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto resolved = browser::resolveAddressInput(text);
  FUZZ_CHECK(resolved.has_value() == !core::trimWhitespaceAndNewlines(text).empty());
  if (resolved) {
    const auto again = browser::Url::parse(resolved->absoluteString());
    FUZZ_CHECK(again && *again == *resolved && again->scheme() == resolved->scheme());
  }

  const auto encoded = browser::percentEncodeQueryValue(text);
  for (unsigned char c : encoded) FUZZ_CHECK(isQueryValueCharacter(c));

  const auto url = browser::Url::parse(text);
  const auto engine = browser::Url::parseEngineAddress(text);
  if (url) FUZZ_CHECK(engine.has_value());
  if (url && url->host()) FUZZ_CHECK(!url->host()->empty());
  return 0;
}
