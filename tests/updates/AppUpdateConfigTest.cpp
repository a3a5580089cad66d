/*
 * Tests AppUpdateConfig's default JSON text and its fallback built from a bundle. Decoding is
 * strict about members: each member of the default document is required and typed, while unknown
 * keys are ignored. Also covers how the manual download address is read from a bundle's info
 * dictionary.
 */
#include <gtest/gtest.h>

#include "core/Bundle.h"
#include "core/JsonObjectReader.h"
#include "updates/AppUpdateConfig.h"

namespace tamberlyne::updates {
namespace {

// Gives either a decoded config or a DecodeError, so each test can check which alternative came
// back.
std::variant<AppUpdateConfig, core::DecodeError> decode(std::string_view text) {
  return core::decodeJsonDocument<AppUpdateConfig>(text, AppUpdateConfig::decode);
}

core::Bundle bundleWith(nlohmann::json info) { return core::Bundle{std::move(info)}; }

TEST(AppUpdateConfigTest, DefaultTextFromTheBundle) {
  // The download address is stored with surrounding quotes in the bundle; the expected text shows
  // defaultJSON without them.
  const auto bundle = bundleWith({{"CFBundleShortVersionString", "3.9.1"}, {"CFBundleVersion", "412"},
                                  {"MACOS_MANUAL_DOWNLOAD_URL", "\"https://dl.example/app\""}});
  EXPECT_EQ(AppUpdateConfig::defaultJSON(bundle),
            "{\n  \"schemaVersion\": 1,\n  \"latestVersion\": \"3.9.1\",\n  \"latestBuildVersion\": 412,\n"
            "  \"minimumSupportedVersion\": \"3.8.0\",\n  \"minimumSupportedBuildVersion\": 0,\n"
            "  \"optionalUpdateEnabled\": false,\n  \"macOSDownloadURL\": \"https://dl.example/app\"\n}");
  // Round trip: decoding the default text must equal the fallback built from the same bundle.
  EXPECT_EQ(std::get<AppUpdateConfig>(decode(AppUpdateConfig::defaultJSON(bundle))),
            AppUpdateConfig::fallback(bundle));

  const auto bare = AppUpdateConfig::fallback(bundleWith(nlohmann::json::object()));
  EXPECT_EQ(bare.latestVersion, "0.0.0");
  EXPECT_EQ(bare.latestBuildVersion, 0);
  EXPECT_EQ(bare.macOSDownloadURL, kBuiltInDownloadPageURL);
  EXPECT_EQ(AppUpdateConfig::fallback().latestVersion, core::Bundle::main().appVersion());
}

TEST(AppUpdateConfigTest, EveryMemberIsRequired) {
  // Each key of a full default document is removed in turn, and every such document must fail to
  // decode.
  const auto full = nlohmann::json::parse(AppUpdateConfig::defaultJSON());
  for (const auto& [key, value] : full.items()) {
    auto missing = full;
    missing.erase(key);
    EXPECT_TRUE(std::holds_alternative<core::DecodeError>(decode(missing.dump()))) << key;
  }
  auto stringBuild = full;
  // A number given as a string also fails, so member types are checked as well as presence.
  stringBuild["latestBuildVersion"] = "412";
  EXPECT_TRUE(std::holds_alternative<core::DecodeError>(decode(stringBuild.dump())));
  auto extra = full;
  extra["unknown"] = {1, 2};
  EXPECT_TRUE(std::holds_alternative<AppUpdateConfig>(decode(extra.dump())));
}

TEST(AppUpdateConfigTest, BundleDownloadAddress) {
  struct Case {
    nlohmann::json value;
    std::optional<std::string> expected;
  };
  // Quoted and unquoted addresses give the same result. A quoted empty value, an empty value, a
  // number or non-address text give none. A null value means the key is left out.
  const Case cases[] = {
      {"\"https://dl.example/a\"", "https://dl.example/a"},
      {"https://dl.example/a", "https://dl.example/a"},
      {"\"\"", std::nullopt},
      {"", std::nullopt},
      {42, std::nullopt},
      {"not a url", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    nlohmann::json info = nlohmann::json::object();
    if (!c.value.is_null()) info["MACOS_MANUAL_DOWNLOAD_URL"] = c.value;
    EXPECT_EQ(infoPlistManualDownloadURL(bundleWith(info)), c.expected) << c.value.dump();
  }
}

}  // namespace
}  // namespace tamberlyne::updates
