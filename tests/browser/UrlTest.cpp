#include <gtest/gtest.h>

#include "browser/Url.h"

namespace tamberlyne::browser {
namespace {

TEST(Url, KeepsTextAndSplitsParts) {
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
  const Case cases[] = {
      {"about:blank", true, std::nullopt},
      {"file:///", true, std::nullopt},
      {"ftp://x.y", true, "x.y"},
      {"https://a b.c", false, std::nullopt},
      {"example.com", false, std::nullopt},
      {"", false, std::nullopt},
      {"http://[::1]:8080/", true, "::1"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.text);
    EXPECT_EQ(url.has_value(), c.parses) << c.text;
    if (url) {
      EXPECT_EQ(url->host(), c.host) << c.text;
    }
  }
}

}  // namespace
}  // namespace tamberlyne::browser
