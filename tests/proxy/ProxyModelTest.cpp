/*
 * Checks the value types that name a connection: display and category labels, equality and hashing
 * of ProxyType and ProxySource, exact string conversion of region and VPN codes, and AuthProxy
 * identity. Each test builds values with the static constructors and compares them with literals
 * or with each other.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "proxy/AuthProxy.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::proxy {
namespace {

// Built-in and premium sources with the same VPN and region get different labels: premium adds a
// prefix and has its own category. The region appears as its upper-case code.
TEST(ProxyTypeTest, LabelsForEveryKindOfConnection) {
  struct Case {
    ProxyType type;
    const char* displayName;
    const char* category;
  };
  const Case cases[] = {
      {ProxyType::local(), "Local", "Local"},
      {ProxyType::proxy(ProxySource::custom()), "Custom", "Custom"},
      {ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::nl)), "VPN1 (NL)", "On VPN"},
      {ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::uk)), "VPN1 (UK)", "On VPN"},
      {ProxyType::proxy(ProxySource::premium(VPNType::vpn1, RegionType::uae)), "Premium VPN1 (UAE)", "Premium"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.displayName(), c.displayName);
    EXPECT_EQ(c.type.connectionCategory(), c.category);
  }
}

TEST(ProxyTypeTest, EqualityAndHashFollowCaseAndPayload) {
  const auto builtInUK = ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::uk));
  const auto premiumUK = ProxyType::proxy(ProxySource::premium(VPNType::vpn1, RegionType::uk));
  const auto builtInUS = ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::us));
  EXPECT_NE(builtInUK, premiumUK);
  EXPECT_NE(builtInUK, ProxyType::local());
  EXPECT_NE(builtInUK, builtInUS);
  EXPECT_EQ(builtInUK, ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::uk)));
  EXPECT_EQ(ProxySource::custom(), ProxySource::custom());

  // Inserting a sixth value equal to builtInUK leaves the size at 5, so the hash and equality
  // agree on the case and its payload.
  std::unordered_set<ProxyType, ProxyTypeHash> set{builtInUK, premiumUK, builtInUS, ProxyType::local(),
                                                   ProxyType::proxy(ProxySource::custom())};
  set.insert(ProxyType::proxy(ProxySource::builtIn(VPNType::vpn1, RegionType::uk)));
  EXPECT_EQ(set.size(), 5u);
}

// Region codes parse only in upper case and VPN codes only in lower case. An empty string parses
// to nothing.
TEST(ProxyTypeTest, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(regionTypeFromString("UAE"), RegionType::uae);
  EXPECT_EQ(regionTypeFromString("uk"), std::nullopt);
  EXPECT_EQ(regionTypeFromString("Uk"), std::nullopt);
  EXPECT_EQ(regionTypeFromString(""), std::nullopt);
  EXPECT_EQ(vpnTypeFromString("vpn1"), VPNType::vpn1);
  EXPECT_EQ(vpnTypeFromString("VPN1"), std::nullopt);

  std::string codes;
  // Every region round-trips through toString, and the joined string fixes the order of
  // kAllRegionTypes.
  for (auto region : kAllRegionTypes) {
    codes += toString(region) + " ";
    EXPECT_EQ(regionTypeFromString(toString(region)), region);
  }
  EXPECT_EQ(codes, "UK US CA IT NZ AU UAE NL ");
}

// A copy is equal and hashes the same. Changing only the id makes the records differ, so the id
// takes part in equality.
TEST(AuthProxyTest, RecordsWithDifferentIdsAreDifferent) {
  const AuthProxy a{core::Uuid::random(), "h", 8080, "u", "p"};
  AuthProxy b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(AuthProxyHash{}(a), AuthProxyHash{}(b));
  b.id = core::Uuid::random();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tamberlyne::proxy
