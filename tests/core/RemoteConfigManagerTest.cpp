#include <gtest/gtest.h>

#include "RemoteConfigTestServer.h"
#include "TestSupport.h"
#include "core/AppConfiguration.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/RemoteConfigManager.h"
#include "proxy/VPNProvider.h"

namespace tamberlyne::core {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

Json pool(int port = 8080) {
  return Json{{"hostTemplate", "{region}-{hostIndex}.pool.example"}, {"hostCount", 2}, {"port", port},
              {"usernameTemplate", "pool-user-{sessionId}"}, {"password", "pool-pass-42"},
              {"sessionIdMin", 1}, {"sessionIdMax", 3}};
}

class RemoteConfigManagerTest : public testing::TelemetryFixture {
 protected:
  RemoteConfigManagerTest() {
    HttpRemoteConfigClient::Options options;
    options.url = server.url();
    options.cacheFile = dir.path() / "remote-config.json";
    options.timeout = 2s;
    options.allowLoopbackHttp = true;
    options.clock = [this] { return now; };
    manager = std::make_unique<RemoteConfigManager>(
        std::make_unique<HttpRemoteConfigClient>(options, std::make_shared<CurlHttpTransport>()));
  }

  // Serves the values (each a text, or JSON made into text) and fetches them past the interval.
  void activate(const Json& values, int status = 200) {
    Json body = Json::object();
    for (const auto& [key, value] : values.items()) body[key] = value.is_string() || value.is_boolean() ? value : Json(value.dump());
    server.serve(body.dump(), status);
    now += 3601s;
    fetch();
  }
  void fetch() {
    bool done = false;
    manager->fetchRemoteConfig([&] { done = true; });
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return done; }));
  }
  std::size_t nonFatals() const { return crashReporter.nonFatals.size(); }
  void expectNoSecretsReported() const {
    for (const auto& secret : {"pool-pass-42", "pool-user-"}) {
      for (const auto& line : logs.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
      for (const auto& crumb : crashReporter.breadcrumbs) EXPECT_EQ(crumb.find(secret), std::string::npos) << crumb;
      for (const auto& report : crashReporter.nonFatals) {
        EXPECT_EQ(report.localizedDescription.find(secret), std::string::npos) << report.localizedDescription;
        EXPECT_EQ(report.userInfo.dump().find(secret), std::string::npos);
      }
    }
  }

  testing::TempDir dir;
  testing::RemoteConfigTestServer server;
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'800'000'000s);
  std::unique_ptr<RemoteConfigManager> manager;
};

TEST_F(RemoteConfigManagerTest, DefaultsAreRegisteredBeforeAnyFetch) {
  manager->registerDefault(kMenuConfigKey, std::string("{\n  \"schemaVersion\": 1,\n  \"items\": []\n}"));
  EXPECT_EQ(manager->stringValue(kBuiltInVPNConfigKey), proxy::BuiltInVPNConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kEndpointsConfigKey), EndpointsConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kFeatureFlagsConfigKey), FeatureFlagsConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kAppUpdateConfigKey), AppUpdateConfig::defaultJSON());
  EXPECT_EQ(manager->stringValue(kMenuConfigKey), "{\n  \"schemaVersion\": 1,\n  \"items\": []\n}");
  EXPECT_FALSE(manager->boolValue(kForceUpdateEnabledKey));
  EXPECT_EQ(manager->featureFlagsConfig(), FeatureFlagsConfig::fallback());
  EXPECT_EQ(manager->endpointsConfig(), EndpointsConfig::fallback());
  EXPECT_EQ(manager->appUpdateConfig(), AppUpdateConfig::fallback());
  EXPECT_EQ(manager->builtInVPNConfig(), proxy::BuiltInVPNConfig::empty());
  EXPECT_EQ(manager->templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(nonFatals(), 0u);
}

TEST_F(RemoteConfigManagerTest, FirstLaunchWithoutTheServiceRunsOnDefaults) {
  activate(Json::object(), 500);
  ASSERT_TRUE(manager->lastFetchError.get().has_value());
  EXPECT_EQ(manager->lastFetchError.get()->code, RemoteConfigError::httpStatus);
  EXPECT_EQ(manager->lastFetchStatus.get(), std::nullopt);
  EXPECT_EQ(crashReporter.breadcrumbs.front(), "remote_config: fetch started");
  EXPECT_EQ(crashReporter.breadcrumbs.back(),
            "remote_config: fetch failed - " + manager->lastFetchError.get()->localizedDescription);
  EXPECT_TRUE(manager->featureFlagsConfig().shortcutsEnabled);
  EXPECT_EQ(manager->templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(manager->manualDownloadURL(), infoPlistManualDownloadURL());
}

TEST_F(RemoteConfigManagerTest, FetchedPoolMakesTheBuiltInVPNAvailable) {
  proxy::VPNProvider vpn(AppConfiguration::production().vpnConfigurations, *manager);
  EXPECT_FALSE(vpn.isVPNAvailable());

  activate({{kBuiltInVPNConfigKey, {{"schemaVersion", 1}, {"pools", {{"vpn1", pool()}}}}}, {kForceUpdateEnabledKey, true}});
  EXPECT_EQ(manager->lastFetchStatus.get(), RemoteFetchStatus::fetchedFromRemote);
  EXPECT_EQ(manager->lastFetchError.get(), std::nullopt);
  EXPECT_EQ(crashReporter.breadcrumbs.back(), "remote_config: fetch succeeded - status fetchedFromRemote");
  EXPECT_TRUE(manager->boolValue(kForceUpdateEnabledKey));
  EXPECT_TRUE(vpn.isVPNAvailable());
  EXPECT_EQ(manager->templateForPool("VPN1"), std::nullopt);

  auto provider = vpn.makeProxyProvider(proxy::RegionType::uae);
  ASSERT_NE(provider, nullptr);
  const auto proxy = provider->nextProxy().value();
  EXPECT_EQ(proxy.port, 8080);
  EXPECT_EQ(proxy.password, "pool-pass-42");
  EXPECT_EQ(proxy.host.substr(0, 3), "ae-");

  activate({{kBuiltInVPNConfigKey, {{"schemaVersion", 1}, {"pools", Json::object()}}}});
  EXPECT_FALSE(vpn.isVPNAvailable());
  EXPECT_TRUE(provider->nextProxy().has_value());  // made earlier: keeps its copy
  expectNoSecretsReported();
}

TEST_F(RemoteConfigManagerTest, DocumentFallbacksAndReports) {
  struct Case {
    const char* name;
    std::string text;
    bool shortcuts;
    std::size_t reports;
  };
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
    const auto before = nonFatals();
    activate({{kFeatureFlagsConfigKey, c.text}});
    // Decoded once per active value: reading again reports nothing more.
    EXPECT_EQ(manager->featureFlagsConfig().shortcutsEnabled, c.shortcuts) << c.name;
    EXPECT_EQ(manager->featureFlagsConfig().shortcutsEnabled, c.shortcuts) << c.name;
    EXPECT_TRUE(manager->featureFlagsConfig().analyticsEnabled) << c.name;
    EXPECT_EQ(nonFatals() - before, c.reports) << c.name;
  }
  EXPECT_TRUE(logs.contains("Non-fatal recorded: "));
}

TEST_F(RemoteConfigManagerTest, EachDocumentFallsBackOnItsOwn) {
  activate({{kEndpointsConfigKey, R"({"webPaths": "x", "baseWebURL": "https://other.example"})"},
            {kAppUpdateConfigKey, R"({"schemaVersion": 1, "latestVersion": "9.9.9"})"},
            {kFeatureFlagsConfigKey, R"({"analyticsEnabled": false})"}});
  EXPECT_EQ(manager->endpointsConfig(), EndpointsConfig::fallback());
  EXPECT_EQ(manager->appUpdateConfig(), AppUpdateConfig::fallback());
  EXPECT_FALSE(manager->featureFlagsConfig().analyticsEnabled);
  ASSERT_EQ(nonFatals(), 2u);
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, "Expected a dictionary for key \"webPaths\" but found a string instead.");
  EXPECT_EQ(crashReporter.nonFatals[1].localizedDescription, "No value associated with key \"latestBuildVersion\".");
}

TEST_F(RemoteConfigManagerTest, BadPoolDocumentIsReportedOnceWithoutItsSecrets) {
  auto bad = pool(0);
  const Json document = {{"pools", {{"vpn1", pool()}, {"other", bad}}}};
  activate({{kBuiltInVPNConfigKey, document}});
  EXPECT_EQ(manager->templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(manager->templateForPool("vpn1"), std::nullopt);
  ASSERT_EQ(nonFatals(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].domain, "ProxyPoolTemplateError");
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, "ProxyPoolTemplate: port must be in 1...65535 (got 0).");

  // The same text with a trailing line break is the same value.
  activate({{kBuiltInVPNConfigKey, document.dump() + "\n"}});
  EXPECT_EQ(manager->builtInVPNConfig(), proxy::BuiltInVPNConfig::empty());
  EXPECT_EQ(nonFatals(), 1u);

  activate({{kBuiltInVPNConfigKey, "{\"pools\": {\"vpn1\": {\"password\": \"pool-pass-42\", \"port\": 8080"}});
  EXPECT_EQ(manager->templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(nonFatals(), 2u);
  activate({{kBuiltInVPNConfigKey, R"({"schemaVersion": 2, "pools": {}})"}});
  EXPECT_EQ(manager->builtInVPNConfig(), proxy::BuiltInVPNConfig::empty());
  EXPECT_EQ(nonFatals(), 2u);
  expectNoSecretsReported();
}

TEST_F(RemoteConfigManagerTest, ManualDownloadAddress) {
  const auto bundleURL = infoPlistManualDownloadURL();
  struct Case {
    const char* url;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  https://example.com/get \n", "https://example.com/get"},
      {"HTTPS://Example.com/Get", "HTTPS://Example.com/Get"},
      {"ftp://example.com/get", bundleURL},
      {"", bundleURL},
      {"not a url", bundleURL},
      {"https:", bundleURL},
  };
  for (const auto& c : cases) {
    auto config = AppUpdateConfig::fallback();
    config.macOSDownloadURL = c.url;
    Json document = {{"schemaVersion", 1}, {"latestVersion", config.latestVersion},
                     {"latestBuildVersion", config.latestBuildVersion},
                     {"minimumSupportedVersion", config.minimumSupportedVersion},
                     {"minimumSupportedBuildVersion", 0}, {"optionalUpdateEnabled", false},
                     {"macOSDownloadURL", c.url}};
    activate({{kAppUpdateConfigKey, document}});
    EXPECT_EQ(manager->manualDownloadURL(), c.expected) << c.url;
  }
  // A failed fetch ignores the document; the next success follows it again.
  activate(Json::object(), 503);
  EXPECT_EQ(manager->manualDownloadURL(), bundleURL);
  activate({{kAppUpdateConfigKey, Json{{"schemaVersion", 1}, {"latestVersion", "1"}, {"latestBuildVersion", 1},
                                       {"minimumSupportedVersion", "1"}, {"minimumSupportedBuildVersion", 1},
                                       {"optionalUpdateEnabled", true}, {"macOSDownloadURL", "https://dl.example/"}}}});
  EXPECT_EQ(manager->lastFetchError.get(), std::nullopt);
  EXPECT_EQ(manager->manualDownloadURL(), "https://dl.example/");
}

TEST_F(RemoteConfigManagerTest, ContactPageAddress) {
  struct Case {
    const char* base;
    Json contactUs;
    const char* expected;
  };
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
  };
  for (const auto& c : cases) {
    Json paths = Json::object();
    if (!c.contactUs.is_null()) paths["contactUs"] = c.contactUs;
    activate({{kEndpointsConfigKey, Json{{"baseWebURL", c.base}, {"webPaths", paths}}}});
    EXPECT_EQ(manager->contactUsURL(), c.expected) << c.base << " " << c.contactUs.dump();
  }
}

TEST_F(RemoteConfigManagerTest, OverlappingFetchesBothComplete) {
  server.serve(R"({"force_update_enabled": true})");
  server.hang();
  now += 3601s;
  int done = 0;
  manager->fetchRemoteConfig([&] { ++done; });
  manager->fetchRemoteConfig([&] { ++done; });
  server.release();
  ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return done == 2; }));
  EXPECT_EQ(server.requests(), 1);
  EXPECT_TRUE(manager->boolValue(kForceUpdateEnabledKey));
  EXPECT_EQ(manager->lastFetchStatus.get(), RemoteFetchStatus::fetchedFromRemote);
}

TEST(RemoteConfigManagerSharedTest, TestsCanInstallTheSharedManager) {
  testing::TempDir dir;
  HttpRemoteConfigClient::Options options;
  options.cacheFile = dir.path() / "cache.json";
  RemoteConfigManager installed(std::make_unique<HttpRemoteConfigClient>(options, std::make_shared<CurlHttpTransport>()));
  RemoteConfigManager::setSharedForTesting(&installed);
  EXPECT_EQ(&RemoteConfigManager::shared(), &installed);
  RemoteConfigManager::setSharedForTesting(nullptr);
}

}  // namespace
}  // namespace tamberlyne::core
