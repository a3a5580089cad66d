/*
 * Tests RemoteConfigManager using the fixture's test server, clock, loop, crash-reporter
 * breadcrumbs and non-fatal count. The manager registers defaults for the endpoints and
 * feature-flags documents and decodes those documents from the active string values. Decode
 * failures are reported as non-fatals once per active value, and each fetch's outcome is kept in
 * lastFetchStatus or lastFetchError with matching breadcrumbs. Tests use activate to have the
 * manager fetch given entries, optionally with an HTTP status, and then read the typed configs,
 * switches and the contact address.
 */
#include <gtest/gtest.h>

#include "RemoteConfigFixture.h"
#include "TestSupport.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/RemoteConfigManager.h"

namespace tamberlyne::core {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A switch whose default the core does not register (the updates subsystem does).
constexpr const char* kSwitchKey = "force_update_enabled";

using RemoteConfigManagerTest = testing::RemoteConfigFixture;

TEST_F(RemoteConfigManagerTest, DefaultsAreRegisteredBeforeAnyFetch) {
  // Subsystems register their own defaults, here the menu document, next to the two that the
  // manager registers itself.
  manager->registerDefault(kMenuConfigKey, std::string("{\n  \"schemaVersion\": 1,\n  \"items\": []\n}"));
  EXPECT_EQ(manager->stringValue(kEndpointsConfigKey), EndpointsConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kFeatureFlagsConfigKey), FeatureFlagsConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kMenuConfigKey), "{\n  \"schemaVersion\": 1,\n  \"items\": []\n}");
  // The subsystems' keys are theirs to register.
  EXPECT_EQ(manager->stringValue("builtin_vpn_config"), "");
  EXPECT_FALSE(manager->boolValue(kSwitchKey));
  EXPECT_EQ(manager->featureFlagsConfig(), FeatureFlagsConfig::fallback());
  EXPECT_EQ(manager->endpointsConfig(), EndpointsConfig::fallback());
  // Decoding the built-in defaults records no non-fatal.
  EXPECT_EQ(nonFatals(), 0u);
}

TEST_F(RemoteConfigManagerTest, FirstLaunchWithoutTheServiceRunsOnDefaults) {
  // A 500 response on first launch stores the error and no status, and the flags keep their
  // fallback values.
  activate(Json::object(), 500);
  ASSERT_TRUE(manager->lastFetchError.get().has_value());
  EXPECT_EQ(manager->lastFetchError.get()->code, RemoteConfigError::httpStatus);
  EXPECT_EQ(manager->lastFetchStatus.get(), std::nullopt);
  // Breadcrumbs bracket the fetch, and the failure breadcrumb carries the error's own description.
  EXPECT_EQ(crashReporter.breadcrumbs.front(), "remote_config: fetch started");
  EXPECT_EQ(crashReporter.breadcrumbs.back(),
            "remote_config: fetch failed - " + manager->lastFetchError.get()->localizedDescription);
  EXPECT_TRUE(manager->featureFlagsConfig().shortcutsEnabled);
}

TEST_F(RemoteConfigManagerTest, FetchedValuesAreActive) {
  // The feature-flags document arrives as a JSON string inside the fetched entries, next to a
  // plain boolean switch.
  activate({{kSwitchKey, true}, {kFeatureFlagsConfigKey, R"({"shortcutsEnabled": false})"}});
  EXPECT_EQ(manager->lastFetchStatus.get(), RemoteFetchStatus::fetchedFromRemote);
  EXPECT_EQ(manager->lastFetchError.get(), std::nullopt);
  EXPECT_EQ(crashReporter.breadcrumbs.back(), "remote_config: fetch succeeded - status fetchedFromRemote");
  EXPECT_TRUE(manager->boolValue(kSwitchKey));
  EXPECT_FALSE(manager->featureFlagsConfig().shortcutsEnabled);
}

TEST_F(RemoteConfigManagerTest, DocumentFallbacksAndReports) {
  struct Case {
    const char* name;
    std::string text;
    bool shortcuts;
    std::size_t reports;
  };
  // Blank text and a newer schemaVersion fall back without a report. Undecodable JSON, a wrong
  // type, or a schemaVersion too large to be an integer fall back and report once. An older schema
  // is still applied.
  const Case cases[] = {
      {"blank", " \n\t\n ", true, 0},
      {"undecodable", "{\"shortcutsEnabled\": fals", true, 1},
      {"wrong type", R"({"crashReportingEnabled": "false", "shortcutsEnabled": false})", true, 1},
      {"newer schema", R"({"schemaVersion": 2, "shortcutsEnabled": false})", true, 0},
      {"older schema", R"({"schemaVersion": 0, "shortcutsEnabled": false})", false, 0},
      {"schema too large", R"({"schemaVersion": 1e30, "shortcutsEnabled": false})", true, 1},
      {"null flag", R"({"shortcutsEnabled": false, "analyticsEnabled": null})", false, 0},
  };
  for (const auto& c : cases) {
    // Counting from before this case makes each case's report count independent of earlier cases.
    const auto before = nonFatals();
    activate({{kFeatureFlagsConfigKey, c.text}});
    // Decoded once per active value: reading again reports nothing more.
    EXPECT_EQ(manager->featureFlagsConfig().shortcutsEnabled, c.shortcuts) << c.name;
    EXPECT_EQ(manager->featureFlagsConfig().shortcutsEnabled, c.shortcuts) << c.name;
    // analyticsEnabled stays true in every case, including null, which takes the default.
    EXPECT_TRUE(manager->featureFlagsConfig().analyticsEnabled) << c.name;
    EXPECT_EQ(nonFatals() - before, c.reports) << c.name;
  }
  EXPECT_TRUE(logs.contains("Non-fatal recorded: "));
}

TEST_F(RemoteConfigManagerTest, ContactPageAddress) {
  struct Case {
    const char* base;
    Json contactUs;
    const char* expected;
  };
  // The path is joined to the base and spaces are percent-encoded. A missing or blank path means
  // /contact, doubled or trailing slashes go, and a base path is kept. A leading // cannot change
  // the host. An invalid base uses the built-in one, the scheme is lowercased while the host keeps
  // its case, and a single-slash base gets its second slash.
  const Case cases[] = {
      {"https://site.example", nullptr, "https://site.example/contact"},
      {"https://site.example", "a", "https://site.example/a"},
      {"https://site.example/", "/a/b/", "https://site.example/a/b"},
      {"https://site.example/", "/contact", "https://site.example/contact"},
      {"https://site.example", "   ", "https://site.example/contact"},
      {"https://site.example", "a b", "https://site.example/a%20b"},
      {"https://site.example", "//evil.example/x", "https://site.example/evil.example/x"},
      {"https://site.example/base", "help", "https://site.example/base/help"},
      {"ftp://site.example", "a", "https://tamberlyne.org/a"},
      {"HTTPS://Site.example", "a", "https://Site.example/a"},
      {"https:/site.example", "a", "https://site.example/a"},
  };
  for (const auto& c : cases) {
    Json paths = Json::object();
    // A null contactUs leaves webPaths empty rather than writing a null key.
    if (!c.contactUs.is_null()) paths["contactUs"] = c.contactUs;
    activate({{kEndpointsConfigKey, Json{{"baseWebURL", c.base}, {"webPaths", paths}}}});
    EXPECT_EQ(manager->contactUsURL(), c.expected) << c.base << " " << c.contactUs.dump();
  }
}

TEST_F(RemoteConfigManagerTest, OverlappingFetchesBothComplete) {
  server.serve(R"({"force_update_enabled": true})");
  server.hang();
  // Moves the clock far enough that this fetch is not throttled.
  now += 3601s;
  int done = 0;
  manager->fetchRemoteConfig([&] { ++done; });
  manager->fetchRemoteConfig([&] { ++done; });
  server.release();
  ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return done == 2; }));
  // Both completions ran, yet only one request was made.
  EXPECT_EQ(server.requests(), 1);
  EXPECT_TRUE(manager->boolValue(kSwitchKey));
  EXPECT_EQ(manager->lastFetchStatus.get(), RemoteFetchStatus::fetchedFromRemote);
}

TEST(RemoteConfigManagerSharedTest, TestsCanInstallTheSharedManager) {
  testing::TempDir dir;
  HttpRemoteConfigClient::Options options;
  options.cacheFile = dir.path() / "cache.json";
  // Only a cache file is set, and this client is never asked to fetch.
  RemoteConfigManager installed(std::make_unique<HttpRemoteConfigClient>(options, std::make_shared<CurlHttpTransport>()));
  // While installed, shared() returns this manager. It is reset to nullptr before installed goes
  // out of scope.
  RemoteConfigManager::setSharedForTesting(&installed);
  EXPECT_EQ(&RemoteConfigManager::shared(), &installed);
  RemoteConfigManager::setSharedForTesting(nullptr);
}

}  // namespace
}  // namespace tamberlyne::core
