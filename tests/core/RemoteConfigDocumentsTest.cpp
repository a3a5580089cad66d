/*
 * Checks the JSON documents that configure feature flags and web endpoints. It covers their
 * built-in default text, decoding through decodeJsonDocument into either the config type or a
 * DecodeError, and the address and path helpers used by the endpoints config. The local decode
 * helper passes each type's static decode function, so a test only has to name the type.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/EndpointsConfig.h"
#include "core/FeatureFlagsConfig.h"
#include "core/JsonObjectReader.h"

namespace tamberlyne::core {
namespace {

template <typename T>
std::variant<T, DecodeError> decode(std::string_view text) {
  return decodeJsonDocument<T>(text, T::decode);
}

TEST(FeatureFlagsConfigTest, DefaultTextAndSummaries) {
  const auto text = FeatureFlagsConfig::defaultJSON();
  EXPECT_EQ(text,
            "{\n  \"schemaVersion\": 1,\n  \"shortcutsEnabled\": true,\n  \"crashReportingEnabled\": true,\n"
            "  \"analyticsEnabled\": true\n}");
  EXPECT_EQ(text.size(), 113u);
  // The default text decodes to the same value as fallback, so the two cannot drift apart.
  EXPECT_EQ(std::get<FeatureFlagsConfig>(decode<FeatureFlagsConfig>(text)), FeatureFlagsConfig::fallback());

  struct Case {
    const char* document;
    const char* summary;
  };
  // Absent or null flags default to true and unknown keys are ignored. The summary lists the
  // enabled flags in a fixed order, or reads none.
  const Case cases[] = {
      {R"({"schemaVersion": 1})", "shortcuts,crash_reporting,analytics"},
      {R"({"shortcutsEnabled": false})", "crash_reporting,analytics"},
      {R"({"shortcutsEnabled": false, "crashReportingEnabled": false, "analyticsEnabled": false})", "none"},
      {R"({"analyticsEnabled": null, "other": [1]})", "shortcuts,crash_reporting,analytics"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<FeatureFlagsConfig>(decode<FeatureFlagsConfig>(c.document)).enabledFlagsSummary(), c.summary);
  }
  // Types are strict and all of these fail: text or a number where a boolean belongs, a
  // schemaVersion that is not an integer, and a top level that is not an object.
  for (const char* bad : {R"({"crashReportingEnabled": "false"})", R"({"shortcutsEnabled": 0})",
                          R"({"schemaVersion": 1.5})", "[]", "true"}) {
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decode<FeatureFlagsConfig>(bad))) << bad;
  }
}

TEST(EndpointsConfigTest, DefaultTextAndDecoding) {
  EXPECT_EQ(EndpointsConfig::defaultJSON(),
            "{\n  \"schemaVersion\": 1,\n  \"baseWebURL\": \"https://tamberlyne.org\",\n  \"webPaths\": {\n"
            "    \"contactUs\": \"/contact\"\n  },\n  \"externalLinks\": {\n"
            "    \"twitter\": \"https://x.com/tamberlyne\"\n  }\n}");
  EXPECT_EQ(std::get<EndpointsConfig>(decode<EndpointsConfig>(EndpointsConfig::defaultJSON())),
            EndpointsConfig::fallback());
  // Empty nested objects leave every field at its fallback value.
  const auto partial = std::get<EndpointsConfig>(decode<EndpointsConfig>(R"({"externalLinks": {}, "webPaths": {}})"));
  EXPECT_EQ(partial, EndpointsConfig::fallback());
  const auto error = std::get<DecodeError>(decode<EndpointsConfig>(R"({"externalLinks": {"twitter": 7}})"));
  // The error names the dotted key path and the JSON type found there.
  EXPECT_EQ(error.description, "Expected String for key \"externalLinks.twitter\" but found a number instead.");
}

TEST(EndpointsConfigTest, AddressAndPathValidation) {
  struct Case {
    const char* candidate;
    const char* expected;
  };
  // A candidate is trimmed, then kept exactly as written, including its case and a single slash,
  // when its scheme is http or https and it has a host. Anything else returns the fallback.
  const Case urls[] = {
      {"  https://site.example \n", "https://site.example"},
      {"HTTPS://Site.example", "HTTPS://Site.example"},
      {"https:/site.example", "https:/site.example"},  // one slash: still an address with a host, used as written
      {"http://site.example/x", "http://site.example/x"},
      {"ftp://site.example", "FALLBACK "},
      {"site.example", "FALLBACK "},
      {"javascript:alert(1)", "FALLBACK "},
      {"https:", "FALLBACK "},
      {"", "FALLBACK "},
  };
  for (const auto& c : urls) EXPECT_EQ(validatedBaseURL(c.candidate, "FALLBACK "), c.expected) << c.candidate;
  // Paths are trimmed and given a leading slash, and a trailing slash is kept. Blank paths take
  // the fallback.
  const Case paths[] = {{" a ", "/a"}, {"/a/b/", "/a/b/"}, {"  ", "FB"}, {"", "FB"}};
  for (const auto& c : paths) EXPECT_EQ(normalizedPath(c.candidate, "FB"), c.expected) << c.candidate;
}

}  // namespace
}  // namespace tamberlyne::core
