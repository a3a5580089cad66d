/*
 * Tests for the two proxy providers. The templated one takes an injected session-id picker, so
 * tests force picks below, above or at the top of the inclusive range and check which ids come out
 * and when it runs out. The list one is checked for linear wrap-around, for random passes that
 * give each proxy once, and for one-item and empty lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestSupport.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/TemplatedAuthProxyProvider.h"

namespace tamberlyne::proxy {
namespace {

// Usernames come out as "user-" plus the session id, which sessionOf reads back; the range is
// inclusive, so (100, 102) gives three ids.
ProxyPoolTemplate poolWithRange(std::int64_t lo, std::int64_t hi) {
  ProxyPoolTemplate pool;
  pool.hostTemplate = "host{hostIndex}";
  pool.hostCount = 2;
  pool.port = 9000;
  pool.usernameTemplate = "user-{sessionId}";
  pool.password = "pool-password";
  pool.sessionIDRange = {lo, hi};
  return pool;
}

std::int64_t sessionOf(const std::optional<AuthProxy>& proxy) {
  // Skips the five characters of "user-", so "user-101" gives 101; an empty result throws from
  // value() and fails the test.
  return std::stoll(proxy.value().username.substr(5));
}

TEST(TemplatedAuthProxyProviderTest, IssuesEveryIdOnceThenRunsOut) {
  testing::CapturingLogSink logs;
  TemplatedAuthProxyProvider provider(poolWithRange(100, 102), RegionType::uk);
  std::set<std::int64_t> ids;
  for (int i = 0; i < 3; ++i) ids.insert(sessionOf(provider.nextProxy()));
  EXPECT_EQ(ids, (std::set<std::int64_t>{100, 101, 102}));
  EXPECT_EQ(provider.nextProxy(), std::nullopt);
  EXPECT_EQ(provider.nextProxy(), std::nullopt);
  EXPECT_EQ(provider.issuedSessionIDs().size(), 3u);
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("pool-password"), std::string::npos);
}

TEST(TemplatedAuthProxyProviderTest, OneIdRange) {
  TemplatedAuthProxyProvider provider(poolWithRange(7, 7), RegionType::us);
  EXPECT_EQ(sessionOf(provider.nextProxy()), 7);
  EXPECT_EQ(provider.nextProxy(), std::nullopt);
}

TEST(TemplatedAuthProxyProviderTest, PicksBelowTheRangeFallBackToAnUpwardScan) {
  int calls = 0;
  TemplatedAuthProxyProvider provider(poolWithRange(10, 12), RegionType::uk, [&calls](const SessionIDRange&) {
    ++calls;
    return std::int64_t{-5};
  });
  EXPECT_EQ(sessionOf(provider.nextProxy()), 10);
  EXPECT_EQ(calls, 17);  // 16 discarded tries, then one clamped pick
  // After the clamped 10 is issued, each further below-range pick scans upward to the next
  // unissued id: 11, then 12, then none.
  EXPECT_EQ(sessionOf(provider.nextProxy()), 11);
  EXPECT_EQ(sessionOf(provider.nextProxy()), 12);
  EXPECT_EQ(provider.nextProxy(), std::nullopt);
}

TEST(TemplatedAuthProxyProviderTest, PicksAtTheTopWrapAroundToTheBottom) {
  TemplatedAuthProxyProvider provider(poolWithRange(10, 13), RegionType::uk,
                                      [](const SessionIDRange& range) { return range.upper; });
  // The picker always returns 13; once 13 is issued the test expects the search to wrap to the
  // bottom of the range, giving 10 and then 11.
  EXPECT_EQ(sessionOf(provider.nextProxy()), 13);
  EXPECT_EQ(sessionOf(provider.nextProxy()), 10);
  EXPECT_EQ(sessionOf(provider.nextProxy()), 11);
}

TEST(TemplatedAuthProxyProviderTest, PicksAboveTheRangeAreClamped) {
  TemplatedAuthProxyProvider provider(poolWithRange(0, 1), RegionType::uk,
                                      [](const SessionIDRange&) { return std::numeric_limits<std::int64_t>::max(); });
  // Every pick is INT64_MAX, clamped to the upper bound 1; with 1 taken, the next pick falls back
  // to 0.
  EXPECT_EQ(sessionOf(provider.nextProxy()), 1);
  EXPECT_EQ(sessionOf(provider.nextProxy()), 0);
}

TEST(TemplatedAuthProxyProviderTest, TwoProvidersMayShareIdsButNeverRecords) {
  auto pick = [](const SessionIDRange&) { return std::int64_t{5}; };
  TemplatedAuthProxyProvider a(poolWithRange(0, 9), RegionType::uk, pick);
  TemplatedAuthProxyProvider b(poolWithRange(0, 9), RegionType::uk, pick);
  const auto pa = a.nextProxy().value();
  const auto pb = b.nextProxy().value();
  EXPECT_EQ(pa.host, pb.host);
  EXPECT_EQ(pa.username, pb.username);
  // Each provider keeps its own issued ids, so the same pick gives both the same host and
  // username, yet each record gets its own random id.
  EXPECT_NE(pa.id, pb.id);
}

TEST(TemplatedAuthProxyProviderTest, DefaultPickerStaysInALargeRange) {
  TemplatedAuthProxyProvider provider(poolWithRange(0, std::numeric_limits<std::int64_t>::max() - 1), RegionType::uk);
  // The range spans every non-negative value but the largest; twenty default picks must never come
  // out negative.
  for (int i = 0; i < 20; ++i) EXPECT_GE(sessionOf(provider.nextProxy()), 0);
}

std::vector<AuthProxy> threeProxies() {
  return {AuthProxy{core::Uuid::random(), "a", 1, "ua", "pa"}, AuthProxy{core::Uuid::random(), "b", 2, "ub", "pb"},
          AuthProxy{core::Uuid::random(), "c", 3, "uc", "pc"}};
}

TEST(ListAuthProxyProviderTest, LinearRotationWrapsAround) {
  const auto proxies = threeProxies();
  ListAuthProxyProvider provider(proxies, ProxyRotationType::linear);
  // The index i % 3 gives a, b, c, a, b, c, a for i from 0 to 6.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(provider.nextProxy(), proxies[i % 3]) << i;
}

TEST(ListAuthProxyProviderTest, RandomRotationHandsOutEachProxyOncePerPass) {
  const auto proxies = threeProxies();
  ListAuthProxyProvider provider(proxies, ProxyRotationType::random);
  auto byHost = [](const AuthProxy& l, const AuthProxy& r) { return l.host < r.host; };
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<AuthProxy> drawn;
    for (int i = 0; i < 3; ++i) drawn.push_back(provider.nextProxy().value());
    // The list is already in host order a, b, c, so a sorted pass equals it only if each proxy
    // came out exactly once.
    std::sort(drawn.begin(), drawn.end(), byHost);
    EXPECT_EQ(drawn, proxies) << "pass " << pass;
  }
}

TEST(ListAuthProxyProviderTest, OneAndEmptyLists) {
  for (auto rotation : {ProxyRotationType::linear, ProxyRotationType::random}) {
    const auto one = threeProxies()[0];
    ListAuthProxyProvider single({one}, rotation);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(single.nextProxy(), one);
    ListAuthProxyProvider empty({}, rotation);
    // An empty list gives no proxy on every call, not just the first.
    EXPECT_EQ(empty.nextProxy(), std::nullopt);
    EXPECT_EQ(empty.nextProxy(), std::nullopt);
  }
}

}  // namespace
}  // namespace tamberlyne::proxy
