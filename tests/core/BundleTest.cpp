/*
 * Checks that Bundle reads the version and build from its info dictionary as texts with fixed
 * defaults. It also checks that the main bundle matches the build-time constants and that build
 * numbers parse strictly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "BundleInfo.h"
#include "core/Bundle.h"

namespace tamberlyne::core {
namespace {

struct InfoCase {
  const char* name;
  nlohmann::json info;
  std::string appVersion;
  std::string buildNumber;
};

TEST(Bundle, ReadsVersionAndBuildAsTextsWithFixedDefaults) {
  // Only string values count: numbers fall back to 0.0.0 and 0, while strings are kept exactly as
  // written, even when empty or padded.
  const InfoCase cases[] = {
      {"both present", {{"CFBundleShortVersionString", "3.9.1"}, {"CFBundleVersion", "412"}}, "3.9.1", "412"},
      {"no keys", nlohmann::json::object(), "0.0.0", "0"},
      {"no dictionary", nullptr, "0.0.0", "0"},
      {"numbers", {{"CFBundleShortVersionString", 3.9}, {"CFBundleVersion", 412}}, "0.0.0", "0"},
      {"texts are not trimmed", {{"CFBundleShortVersionString", " 1.0 "}, {"CFBundleVersion", ""}}, " 1.0 ", ""},
  };
  for (const auto& c : cases) {
    const Bundle bundle{c.info};
    EXPECT_EQ(bundle.appVersion(), c.appVersion) << c.name;
    EXPECT_EQ(bundle.buildNumber(), c.buildNumber) << c.name;
  }
}

TEST(Bundle, MainBundleCarriesTheBuildTimeInformation) {
  const auto& main = Bundle::main();
  EXPECT_EQ(main.appVersion(), bundle::kShortVersion);
  EXPECT_EQ(main.buildNumber(), bundle::kBuildNumber);
  EXPECT_EQ(main.identifier(), std::string(bundle::kIdentifier));
  EXPECT_EQ(main.infoDictionary.value("MACOS_MANUAL_DOWNLOAD_URL", ""), bundle::kManualDownloadURL);
  EXPECT_EQ(Bundle{nlohmann::json::object()}.identifier(), std::nullopt);
}

TEST(Bundle, VersionIsAtLeastTheBuiltInMinimum) {
  int major = 0, minor = 0, patch = 0;
  // sscanf returns 3 only when all three parts parse. Comparing tuples orders the parts as
  // numbers, so 3.10.0 counts as above 3.8.0.
  ASSERT_EQ(std::sscanf(Bundle::main().appVersion().c_str(), "%d.%d.%d", &major, &minor, &patch), 3);
  EXPECT_GE(std::make_tuple(major, minor, patch), std::make_tuple(3, 8, 0));
}

TEST(Bundle, ParsesBuildNumbersStrictly) {
  // The whole text must be digits after at most one sign. Spaces, hex, decimal points and values
  // outside the 64-bit range give 0, as one past INT64_MAX does, rather than being clamped.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"380", 380},       {"12a", 0},  {"+12", 12}, {"-3", -3}, {" 12", 0},  {"12 ", 0},
      {"", 0},            {"+", 0},    {"-", 0},    {"+-3", 0}, {"0x10", 0}, {"1.5", 0},
      {"9223372036854775807", INT64_MAX},           {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},                   {"99999999999999999999", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseBuildNumber(text), expected) << '"' << text << '"';
  EXPECT_EQ(currentBuildNumber(), parseBuildNumber(bundle::kBuildNumber));
}

}  // namespace
}  // namespace tamberlyne::core
