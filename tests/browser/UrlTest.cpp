/*
 * Checks Url. parse keeps the text as given, splits out scheme, host, port and path, and refuses
 * malformed text. parseEngineAddress takes the looser addresses an engine reports by
 * percent-encoding what a URI may not hold.
 */
#include <gtest/gtest.h>

#include "browser/Url.h"

namespace tamberlyne::browser {
namespace {

TEST(Url, KeepsTextAndSplitsParts) {
  // Only the scheme is lowercased: host and path keep their case, and the path drops the query and
  // fragment.
  auto url = Url::parse("HTTPS://Example.com:8443/Path/a?q=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(), "HTTPS://Example.com:8443/Path/a?q=1#f");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/Path/a");
}

TEST(Url, ParsesOrRefuses) {
  struct Case {
    const char* text;
    bool parses;
    std::optional<std::string> host;
  };
  // A URL without a host still parses, with no host. A bracketed IPv6 host comes back without
  // brackets. Escapes of non-UTF-8 bytes pass in path, query and fragment but not in the host, and
  // a malformed escape such as %zz is refused.
  const Case cases[] = {
      {"about:blank", true, std::nullopt},
      {"file:///", true, std::nullopt},
      {"ftp://x.y", true, "x.y"},
      {"https://a b.c", false, std::nullopt},
      {"example.com", false, std::nullopt},
      {"", false, std::nullopt},
      {"http://[::1]:8080/", true, "::1"},
      {"https://h.example/caf%E9?x=%FF#%00", true, "h.example"},  // escapes of bytes that are no UTF-8
      {"https://%FF.example/", false, std::nullopt},
      {"https://h.example/%zz", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.text);
    EXPECT_EQ(url.has_value(), c.parses) << c.text;
    if (url) {
      EXPECT_EQ(url->host(), c.host) << c.text;
    }
  }
}

// A path is decoded when it is UTF-8, else kept as written.
TEST(Url, PathIsDecodedWhenItCanBe) {
  EXPECT_EQ(Url::parse("https://h.example/caf%C3%A9")->path(), "/caf\u00e9");
  EXPECT_EQ(Url::parse("https://h.example/caf%E9")->path(), "/caf%E9");
}

// What the engine reports keeps characters a URI may not hold; they are encoded, everything else stays as it was.
TEST(Url, ParsesTheEnginesAddresses) {
  // Unlike parse, which refuses %zz, this encodes a stray % as %25: "%4" at the end becomes
  // "%254". Valid escapes such as %7C or %E9 are left alone.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://x.example/a|b?family=c|d^e&json={}", "https://x.example/a%7Cb?family=c%7Cd%5Ee&json=%7B%7D"},
      {"https://x.example/p%7C?q=a%20b#f`", "https://x.example/p%7C?q=a%20b#f%60"},
      {"https://x.example/?off=100%&b=%zz%4", "https://x.example/?off=100%25&b=%25zz%254"},
      {"https://x.example/", "https://x.example/"},
      {"https://x.example/caf%E9?q=%00", "https://x.example/caf%E9?q=%00"},
      {"about:blank", "about:blank"},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    auto url = Url::parseEngineAddress(text);
    ASSERT_EQ(url.has_value(), expected.has_value()) << text;
    if (url) {
      EXPECT_EQ(url->absoluteString(), *expected) << text;
    }
  }
}

}  // namespace
}  // namespace tamberlyne::browser
