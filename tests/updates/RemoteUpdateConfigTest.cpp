/*
 * Tests the update source over a manager that fetches from a loopback service set up by the shared
 * fixture, whose activate call is given the served keys and, optionally, an HTTP status. The tests
 * cover what the source and manager give before any fetch, after a failed first fetch, when some
 * documents in one fetch are malformed, and which download addresses are kept. A malformed
 * document falls back to its built-in value and is reported as a non-fatal, while valid keys from
 * the same fetch are still used.
 */
#include <gtest/gtest.h>

#include "RemoteConfigFixture.h"
#include "updates/AppUpdateConfig.h"
#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::updates {
namespace {

using Json = nlohmann::json;

// The update source over a manager that fetches from a service on loopback, as start-up sets it up.
class RemoteUpdateConfigTest : public testing::RemoteConfigFixture {
 protected:
  // Registration comes before every test body, as it does at start-up.
  RemoteUpdateConfigTest() { RemoteConfigUpdateSource::registerDefaults(*manager); }
  RemoteConfigUpdateSource source{*manager};
};

TEST_F(RemoteUpdateConfigTest, DefaultsAreRegisteredBeforeAnyFetch) {
  EXPECT_EQ(manager->stringValue(kAppUpdateConfigKey), AppUpdateConfig::defaultJSON());
  // The force switch defaults to off.
  EXPECT_FALSE(manager->boolValue(kForceUpdateEnabledKey));
  EXPECT_EQ(source.appUpdateConfig(), AppUpdateConfig::fallback());
  // Registering defaults reports nothing.
  EXPECT_EQ(nonFatals(), 0u);
}

TEST_F(RemoteUpdateConfigTest, FirstLaunchWithoutTheServiceUsesTheBundleAddress) {
  // An empty body with status 500 makes the fetch fail, so only the registered defaults stay in
  // effect.
  activate(Json::object(), 500);
  ASSERT_TRUE(manager->lastFetchError.get().has_value());
  // The address then comes from the bundle's Info.plist value.
  EXPECT_EQ(source.manualDownloadURL(), infoPlistManualDownloadURL());
  EXPECT_FALSE(source.forceUpdateEnabled());
}

TEST_F(RemoteUpdateConfigTest, EachDocumentFallsBackOnItsOwn) {
  // The endpoints document is malformed because webPaths is a string, the update document lacks
  // latestBuildVersion, the feature flags are valid, and the switch is a plain bool.
  activate({{core::kEndpointsConfigKey, R"({"webPaths": "x", "baseWebURL": "https://other.example"})"},
            {kAppUpdateConfigKey, R"({"schemaVersion": 1, "latestVersion": "9.9.9"})"},
            {core::kFeatureFlagsConfigKey, R"({"analyticsEnabled": false})"},
            {kForceUpdateEnabledKey, true}});
  EXPECT_EQ(manager->endpointsConfig(), core::EndpointsConfig::fallback());
  EXPECT_EQ(source.appUpdateConfig(), AppUpdateConfig::fallback());
  // Valid flags apply even though other documents in the same fetch were rejected.
  EXPECT_FALSE(manager->featureFlagsConfig().analyticsEnabled);
  EXPECT_TRUE(source.forceUpdateEnabled());
  // One non-fatal per rejected document, endpoints first, then the update document.
  ASSERT_EQ(nonFatals(), 2u);
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
            "Expected a dictionary for key \"webPaths\" but found a string instead.");
  EXPECT_EQ(crashReporter.nonFatals[1].localizedDescription, "No value associated with key \"latestBuildVersion\".");
  // The update document's report names its remote-config key in userInfo.
  EXPECT_EQ(crashReporter.nonFatals[1].userInfo.dump(), R"({"remote_config_key":"app_update_config"})");
}

TEST_F(RemoteUpdateConfigTest, ManualDownloadAddress) {
  const auto bundleURL = infoPlistManualDownloadURL();
  struct Case {
    const char* url;
    std::optional<std::string> expected;
  };
  // Whitespace around an address is trimmed and letter case is kept, while a non-https scheme, an
  // empty string, text that isn't a URL, and a bare scheme all fall back to the bundle address.
  const Case cases[] = {
      {"  https://example.com/get \n", "https://example.com/get"},
      {"HTTPS://Example.com/Get", "HTTPS://Example.com/Get"},
      {"ftp://example.com/get", bundleURL},
      {"", bundleURL},
      {"not a url", bundleURL},
      {"https:", bundleURL},
  };
  for (const auto& c : cases) {
    // Every field except the address comes from the fallback, so only the address changes between
    // cases.
    const auto config = AppUpdateConfig::fallback();
    Json document = {{"schemaVersion", 1}, {"latestVersion", config.latestVersion},
                     {"latestBuildVersion", config.latestBuildVersion},
                     {"minimumSupportedVersion", config.minimumSupportedVersion},
                     {"minimumSupportedBuildVersion", 0}, {"optionalUpdateEnabled", false},
                     {"macOSDownloadURL", c.url}};
    activate({{kAppUpdateConfigKey, document}});
    // Streaming the URL into the failure message names the failing case.
    EXPECT_EQ(source.manualDownloadURL(), c.expected) << c.url;
  }
  // A failed fetch ignores the document; the next success follows it again.
  activate(Json::object(), 503);
  EXPECT_EQ(source.manualDownloadURL(), bundleURL);
  // A different complete document, so the address read next can only come from this fetch.
  activate({{kAppUpdateConfigKey, Json{{"schemaVersion", 1}, {"latestVersion", "1"}, {"latestBuildVersion", 1},
                                       {"minimumSupportedVersion", "1"}, {"minimumSupportedBuildVersion", 1},
                                       {"optionalUpdateEnabled", true}, {"macOSDownloadURL", "https://dl.example/"}}}});
  // A successful fetch clears the error the 503 left.
  EXPECT_EQ(manager->lastFetchError.get(), std::nullopt);
  EXPECT_EQ(source.manualDownloadURL(), "https://dl.example/");
}

}  // namespace
}  // namespace tamberlyne::updates
