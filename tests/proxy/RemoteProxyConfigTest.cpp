#include <gtest/gtest.h>

#include "RemoteConfigFixture.h"
#include "proxy/RemoteProxyConfig.h"
#include "proxy/VPNProvider.h"

namespace tamberlyne::proxy {
namespace {

using Json = nlohmann::json;

Json pool(int port = 8080) {
  return Json{{"hostTemplate", "{region}-{hostIndex}.pool.example"}, {"hostCount", 2}, {"port", port},
              {"usernameTemplate", "pool-user-{sessionId}"}, {"password", "pool-pass-42"},
              {"sessionIdMin", 1}, {"sessionIdMax", 3}};
}

class RemoteProxyConfigTest : public testing::RemoteConfigFixture {
 protected:
  RemoteProxyConfigTest() { RemoteProxyConfig::registerDefaults(*manager); }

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

  RemoteProxyConfig config{*manager};
};

TEST_F(RemoteProxyConfigTest, DefaultIsRegisteredAndHasNoPools) {
  EXPECT_EQ(manager->stringValue(kBuiltInVPNConfigKey), BuiltInVPNConfig::defaultJSON());
  EXPECT_EQ(config.builtInVPNConfig(), BuiltInVPNConfig::empty());
  EXPECT_EQ(config.templateForPool("vpn1"), std::nullopt);
  activate(Json::object(), 500);
  EXPECT_EQ(config.templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(nonFatals(), 0u);
}

TEST_F(RemoteProxyConfigTest, FetchedPoolMakesTheBuiltInVPNAvailable) {
  VPNProvider vpn({VPNConfiguration{"vpn1", "VPN 1", RemoteConfigPoolLayout{}}}, config);
  EXPECT_FALSE(vpn.isVPNAvailable());

  activate({{kBuiltInVPNConfigKey, {{"schemaVersion", 1}, {"pools", {{"vpn1", pool()}}}}}});
  EXPECT_EQ(manager->lastFetchError.get(), std::nullopt);
  EXPECT_TRUE(vpn.isVPNAvailable());
  EXPECT_EQ(config.templateForPool("VPN1"), std::nullopt);

  auto provider = vpn.makeProxyProvider(RegionType::uae);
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

TEST_F(RemoteProxyConfigTest, BadPoolDocumentIsReportedOnceWithoutItsSecrets) {
  auto bad = pool(0);
  const Json document = {{"pools", {{"vpn1", pool()}, {"other", bad}}}};
  activate({{kBuiltInVPNConfigKey, document}});
  EXPECT_EQ(config.templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(config.templateForPool("vpn1"), std::nullopt);
  ASSERT_EQ(nonFatals(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].domain, "ProxyPoolTemplateError");
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, "ProxyPoolTemplate: port must be in 1...65535 (got 0).");

  // Another reader over the same manager shares its decoded text: still one report.
  RemoteProxyConfig other(*manager);
  EXPECT_EQ(other.builtInVPNConfig(), BuiltInVPNConfig::empty());
  EXPECT_EQ(nonFatals(), 1u);

  // The same text with a trailing line break is the same value.
  activate({{kBuiltInVPNConfigKey, document.dump() + "\n"}});
  EXPECT_EQ(config.builtInVPNConfig(), BuiltInVPNConfig::empty());
  EXPECT_EQ(nonFatals(), 1u);

  activate({{kBuiltInVPNConfigKey, "{\"pools\": {\"vpn1\": {\"password\": \"pool-pass-42\", \"port\": 8080"}});
  EXPECT_EQ(config.templateForPool("vpn1"), std::nullopt);
  EXPECT_EQ(nonFatals(), 2u);
  activate({{kBuiltInVPNConfigKey, R"({"schemaVersion": 2, "pools": {}})"}});
  EXPECT_EQ(config.builtInVPNConfig(), BuiltInVPNConfig::empty());
  EXPECT_EQ(nonFatals(), 2u);
  expectNoSecretsReported();
}

TEST_F(RemoteProxyConfigTest, ReadsTheSharedManagerWhenGivenNone) {
  activate({{kBuiltInVPNConfigKey, {{"schemaVersion", 1}, {"pools", {{"vpn1", pool()}}}}}});
  core::RemoteConfigManager::setSharedForTesting(manager.get());
  EXPECT_TRUE(RemoteProxyConfig::shared().templateForPool("vpn1").has_value());
  core::RemoteConfigManager::setSharedForTesting(nullptr);
}

}  // namespace
}  // namespace tamberlyne::proxy
