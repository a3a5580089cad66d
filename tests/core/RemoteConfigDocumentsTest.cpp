#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AppConfiguration.h"
#include "core/AppUpdateConfig.h"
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
  EXPECT_EQ(std::get<FeatureFlagsConfig>(decode<FeatureFlagsConfig>(text)), FeatureFlagsConfig::fallback());

  struct Case {
    const char* document;
    const char* summary;
  };
  const Case cases[] = {
      {R"({"schemaVersion": 1})", "shortcuts,crash_reporting,analytics"},
      {R"({"shortcutsEnabled": false})", "crash_reporting,analytics"},
      {R"({"shortcutsEnabled": false, "crashReportingEnabled": false, "analyticsEnabled": false})", "none"},
      {R"({"analyticsEnabled": null, "other": [1]})", "shortcuts,crash_reporting,analytics"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<FeatureFlagsConfig>(decode<FeatureFlagsConfig>(c.document)).enabledFlagsSummary(), c.summary);
  }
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
  const auto partial = std::get<EndpointsConfig>(decode<EndpointsConfig>(R"({"externalLinks": {}, "webPaths": {}})"));
  EXPECT_EQ(partial, EndpointsConfig::fallback());
  const auto error = std::get<DecodeError>(decode<EndpointsConfig>(R"({"externalLinks": {"twitter": 7}})"));
  EXPECT_EQ(error.description, "Expected String for key \"externalLinks.twitter\" but found a number instead.");
}

TEST(EndpointsConfigTest, AddressAndPathValidation) {
  struct Case {
    const char* candidate;
    const char* expected;
  };
  const Case urls[] = {
      {"  https://site.example \n", "https://site.example"},
      {"HTTPS://Site.example", "HTTPS://Site.example"},
      {"http://site.example/x", "http://site.example/x"},
      {"ftp://site.example", "FALLBACK "},
      {"site.example", "FALLBACK "},
      {"javascript:alert(1)", "FALLBACK "},
      {"https:", "FALLBACK "},
      {"", "FALLBACK "},
  };
  for (const auto& c : urls) EXPECT_EQ(validatedBaseURL(c.candidate, "FALLBACK "), c.expected) << c.candidate;
  const Case paths[] = {{" a ", "/a"}, {"/a/b/", "/a/b/"}, {"  ", "FB"}, {"", "FB"}};
  for (const auto& c : paths) EXPECT_EQ(normalizedPath(c.candidate, "FB"), c.expected) << c.candidate;
}

Bundle bundleWith(nlohmann::json info) { return Bundle{std::move(info)}; }

TEST(AppUpdateConfigTest, DefaultTextFromTheBundle) {
  const auto bundle = bundleWith({{"CFBundleShortVersionString", "3.9.1"}, {"CFBundleVersion", "412"},
                                  {"MACOS_MANUAL_DOWNLOAD_URL", "\"https://dl.example/app\""}});
  EXPECT_EQ(AppUpdateConfig::defaultJSON(bundle),
            "{\n  \"schemaVersion\": 1,\n  \"latestVersion\": \"3.9.1\",\n  \"latestBuildVersion\": 412,\n"
            "  \"minimumSupportedVersion\": \"3.8.0\",\n  \"minimumSupportedBuildVersion\": 0,\n"
            "  \"optionalUpdateEnabled\": false,\n  \"macOSDownloadURL\": \"https://dl.example/app\"\n}");
  EXPECT_EQ(std::get<AppUpdateConfig>(decode<AppUpdateConfig>(AppUpdateConfig::defaultJSON(bundle))),
            AppUpdateConfig::fallback(bundle));

  const auto bare = AppUpdateConfig::fallback(bundleWith(nlohmann::json::object()));
  EXPECT_EQ(bare.latestVersion, "0.0.0");
  EXPECT_EQ(bare.latestBuildVersion, 0);
  EXPECT_EQ(bare.macOSDownloadURL, kBuiltInDownloadPageURL);
  EXPECT_EQ(AppUpdateConfig::fallback().latestVersion, Bundle::main().appVersion());
}

TEST(AppUpdateConfigTest, EveryMemberIsRequired) {
  const auto full = nlohmann::json::parse(AppUpdateConfig::defaultJSON());
  for (const auto& [key, value] : full.items()) {
    auto missing = full;
    missing.erase(key);
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decode<AppUpdateConfig>(missing.dump()))) << key;
  }
  auto stringBuild = full;
  stringBuild["latestBuildVersion"] = "412";
  EXPECT_TRUE(std::holds_alternative<DecodeError>(decode<AppUpdateConfig>(stringBuild.dump())));
  auto extra = full;
  extra["unknown"] = {1, 2};
  EXPECT_TRUE(std::holds_alternative<AppUpdateConfig>(decode<AppUpdateConfig>(extra.dump())));
}

TEST(AppUpdateConfigTest, BundleDownloadAddress) {
  struct Case {
    nlohmann::json value;
    std::optional<std::string> expected;
  };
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

TEST(AppConfigurationTest, ProductionValues) {
  testing::CapturingLogSink logs;
  const auto config = AppConfiguration::production();
  EXPECT_EQ(config, AppConfiguration::production());
  EXPECT_TRUE(config.isUserAgentEnabled);
  EXPECT_EQ(config.sessionIsolationMode, SessionIsolationMode::perTab);
  EXPECT_EQ(config.maxBrowserTabs, 20);
  ASSERT_EQ(config.duplicateTabCounts.size(), 20u);
  EXPECT_EQ(config.duplicateTabCounts.front(), 1);
  EXPECT_EQ(config.duplicateTabCounts.back(), 20);
  EXPECT_EQ(config.launcherTabPresets,
            (std::vector<LauncherTabPreset>{LauncherTabPreset::one, LauncherTabPreset::three, LauncherTabPreset::five,
                                            LauncherTabPreset::ten, LauncherTabPreset::twenty}));
  ASSERT_EQ(config.vpnConfigurations.size(), 1u);
  EXPECT_EQ(config.vpnConfigurations[0],
            (proxy::VPNConfiguration{"vpn1", "VPN 1", proxy::RemoteConfigPoolLayout{}}));
  using proxy::RegionType;
  EXPECT_EQ(config.vpnAllowedRegions.at(proxy::VPNType::vpn1),
            (std::vector<RegionType>{RegionType::au, RegionType::ca, RegionType::nl, RegionType::nz, RegionType::uae,
                                     RegionType::uk, RegionType::us}));
  EXPECT_TRUE(config.defaultSearchAddress.starts_with("https://"));
  EXPECT_EQ(launcherTabPresetFromTabCount(2), std::nullopt);
  EXPECT_EQ(launcherTabPresetFromTabCount(20), LauncherTabPreset::twenty);
}

}  // namespace
}  // namespace tamberlyne::core
