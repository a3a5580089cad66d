#include <gtest/gtest.h>

#include "TestSupport.h"
#include "browser/AddressInputResolver.h"
#include "core/Text.h"

namespace tamberlyne::browser {
namespace {

const std::string kSearch = "https://www.google.com/search?q=";

TEST(AddressInputResolver, ResolvesTypedText) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\n", std::nullopt},
      {" about:blank ", "about:blank"},
      {"ABOUT:BLANK", kSearch + "ABOUT:BLANK"},
      {"example.com", "https://example.com"},
      {"  example.com/path?q=1\n", "https://example.com/path?q=1"},
      {"ftp://x.y", "ftp://x.y"},
      {"http://example.com:8080/a", "http://example.com:8080/a"},
      {"localhost:8080", kSearch + "localhost:8080"},
      {"a b.c", kSearch + "a%20b.c"},
      {"a&b=c", kSearch + "a%26b%3Dc"},
      {"c++ -._~!$'()*,;:@/?", kSearch + "c%2B%2B%20-._~!$'()*,;:@/?"},
      {"100% \"sure\" #1", kSearch + "100%25%20%22sure%22%20%231"},
      {"grüße", kSearch + "gr%C3%BC%C3%9Fe"},
      {"a\tb.c", kSearch + "a%09b.c"},  // a tab is no space, but "https://a\tb.c" does not parse
      {"weather", kSearch + "weather"},
      {"caf\xE9 menu", kSearch + "caf%E9%20menu"},  // bytes that are no UTF-8 still make a search
      // Addresses as typed: an international host in its ASCII form, characters a URI cannot hold percent-encoded.
      {"münchen.de", "https://xn--mnchen-3ya.de"},
      {"https://example.org/a b", "https://example.org/a%20b"},
      {"https://münchen.de/straße?q=ä b#ü", "https://xn--mnchen-3ya.de/stra%C3%9Fe?q=%C3%A4%20b#%C3%BC"},
      {"user@bücher.example:8080/a|b", "https://user@xn--bcher-kva.example:8080/a%7Cb"},
      {"http://[::1]:8080/a b", "http://[::1]:8080/a%20b"},
      {"https://example.org/100%", "https://example.org/100%25"},
      {"caf\xE9.example", kSearch + "caf%E9.example"},  // a host that is no UTF-8 is no address
      {"https://exa mple.org", kSearch + "https://exa%20mple.org"},  // a space in the host is no address
      {"what is https://example.org", kSearch + "what%20is%20https://example.org"},
  };
  for (const auto& c : cases) {
    auto url = resolveAddressInput(c.input);
    ASSERT_EQ(url.has_value(), c.expected.has_value()) << c.input;
    if (url) {
      EXPECT_EQ(url->absoluteString(), *c.expected) << c.input;
    }
  }
}

// What would end or change the value of "q" is encoded, so the engine reads the text as typed; an address keeps its
// own query as typed, "&", "+" and "=" included.
TEST(AddressInputResolver, AWebSearchCarriesTheTypedTextWholeAndAddressesStayAsTyped) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {"AT&T", kSearch + "AT%26T"},
      {"salt & pepper", kSearch + "salt%20%26%20pepper"},
      {"c++", kSearch + "c%2B%2B"},
      {"1+1", kSearch + "1%2B1"},
      {"a=b", kSearch + "a%3Db"},
      {" q=AT&T&hl=de ", kSearch + "q%3DAT%26T%26hl%3Dde"},
      {"example.com/search?q=AT&T+1=2", "https://example.com/search?q=AT&T+1=2"},
      {"https://example.org/?a=b&c=d+e", "https://example.org/?a=b&c=d+e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = resolveAddressInput(c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->absoluteString(), c.expected);
    if (c.expected.starts_with(kSearch)) {
      EXPECT_EQ(testing::queryValue(url->absoluteString(), "q"), core::trimWhitespaceAndNewlines(c.input));
    }
  }
}

}  // namespace
}  // namespace tamberlyne::browser
