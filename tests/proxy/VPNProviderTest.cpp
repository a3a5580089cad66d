#include <gtest/gtest.h>

#include "ProxyPoolTestFakes.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/TemplatedAuthProxyProvider.h"
#include "proxy/VPNProvider.h"

namespace tamberlyne::proxy {
namespace {

ProxyPoolTemplate poolTemplate() {
  ProxyPoolTemplate pool;
  pool.hostTemplate = "{region}.vpn.example";
  pool.port = 7000;
  pool.usernameTemplate = "s{sessionId}";
  pool.password = "pw";
  pool.sessionIDRange = {0, 0};
  return pool;
}

VPNConfiguration zipConfig(IPGenerationConfig ips) {
  return {"vpn1", "VPN 1",
          MultiSlotZipLayout{"zip-pw", {SequentialPortPattern{9000, 0}, 5}, std::move(ips),
                             SequentialUsernameStrategy{"user", 0}}};
}

TEST(VPNProviderTest, MissingConfigurationGivesNothing) {
  testing::MapTemplateProvider templates;
  templates.pools["vpn1"] = poolTemplate();
  for (const auto& configs : {std::vector<VPNConfiguration>{},
                              std::vector<VPNConfiguration>{{"VPN1", "Upper", RemoteConfigPoolLayout{}}}}) {
    VPNProvider provider(configs, templates);
    EXPECT_EQ(provider.makeProxyProvider(RegionType::uk), nullptr);
    EXPECT_FALSE(provider.isVPNAvailable());
  }
}

TEST(VPNProviderTest, RemotePoolLayoutFollowsTheTemplateSource) {
  testing::MapTemplateProvider templates;
  VPNProvider provider({{"vpn1", "VPN 1", RemoteConfigPoolLayout{}}}, templates);
  EXPECT_FALSE(provider.isVPNAvailable());
  EXPECT_EQ(provider.makeProxyProvider(RegionType::uk), nullptr);

  templates.pools["vpn1"] = poolTemplate();
  EXPECT_TRUE(provider.isVPNAvailable());
  auto first = provider.makeProxyProvider(RegionType::uae);
  auto second = provider.makeProxyProvider(RegionType::uae);
  ASSERT_NE(dynamic_cast<TemplatedAuthProxyProvider*>(first.get()), nullptr);
  // Independent providers: both may issue the one session ID.
  EXPECT_EQ(first->nextProxy().value().host, "ae.vpn.example");
  EXPECT_TRUE(second->nextProxy().has_value());
  EXPECT_EQ(first->nextProxy(), std::nullopt);

  // A provider keeps the template it copied when the source changes later.
  auto kept = provider.makeProxyProvider(RegionType::uk);
  templates.pools.clear();
  EXPECT_TRUE(kept->nextProxy().has_value());
}

TEST(VPNProviderTest, FirstMatchingConfigurationIsUsed) {
  testing::MapTemplateProvider templates;
  VPNProvider provider({zipConfig({CustomIPPattern{{"1.1.1.1"}}, 0}), {"vpn1", "Second", RemoteConfigPoolLayout{}}},
                       templates);
  EXPECT_EQ(provider.vpnConfiguration()->displayName, "VPN 1");
  EXPECT_TRUE(provider.isVPNAvailable());
}

TEST(VPNProviderTest, ZippedListIsAsLongAsTheShorterList) {
  testing::MapTemplateProvider templates;
  VPNProvider provider({zipConfig({SequentialIPPattern{"10.0.0.1", 0}, 3})}, templates);
  auto list = provider.makeProxyProvider(RegionType::nl);
  auto* listProvider = dynamic_cast<ListAuthProxyProvider*>(list.get());
  ASSERT_NE(listProvider, nullptr);
  ASSERT_EQ(listProvider->proxies().size(), 3u);
  EXPECT_EQ(listProvider->rotation(), ProxyRotationType::linear);
  const auto& third = listProvider->proxies()[2];
  EXPECT_EQ(third.host, "10.0.0.3");
  EXPECT_EQ(third.port, 9002);
  EXPECT_EQ(third.username, "user2");
  EXPECT_EQ(third.password, "zip-pw");

  auto again = provider.makeProxyProvider(RegionType::uk);
  const auto& other = dynamic_cast<ListAuthProxyProvider&>(*again).proxies()[2];
  EXPECT_EQ(other.host, third.host);
  EXPECT_NE(other.id, third.id);
}

TEST(VPNProviderTest, EmptyZippedListGivesNoProviderButStaysAvailable) {
  testing::MapTemplateProvider templates;
  for (const auto& ips : {IPGenerationConfig{SequentialIPPattern{"10.0.0.1", 0}, 0},
                          IPGenerationConfig{CustomIPPattern{}, 4},
                          IPGenerationConfig{SequentialIPPattern{"10.0.0.1", 0}, -7}}) {
    VPNProvider provider({zipConfig(ips)}, templates);
    EXPECT_EQ(provider.makeProxyProvider(RegionType::uk), nullptr);
    EXPECT_TRUE(provider.isVPNAvailable());
  }
}

}  // namespace
}  // namespace tamberlyne::proxy
