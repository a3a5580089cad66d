/*
 * Exercises per-slot proxy assignment. A ScriptedProvider hands out queued proxies and counts
 * draws in `calls`, and the tests check when the pool draws, keeps, replaces, restores or forgets
 * a slot's proxy. assigned() grows to cover the highest slot used, leaving empty entries below it.
 */
#include <gtest/gtest.h>

#include "ProxyPoolTestFakes.h"
#include "proxy/ProxyPoolService.h"

namespace tamberlyne::proxy {
namespace {

using testing::proxyNamed;
using testing::ScriptedProvider;

class ProxyPoolServiceTest : public ::testing::Test {
 protected:
  // Replacing the provider is also how tests check that earlier assignments are dropped. The tests
  // rely on the script being given front first.
  void give(std::deque<std::optional<AuthProxy>> script) {
    pool.setProvider(std::make_unique<ScriptedProvider>(std::move(script), &calls));
  }
  ProxyPoolService pool;
  int calls = 0;
  AuthProxy a = proxyNamed("a"), b = proxyNamed("b"), c = proxyNamed("c");
};

TEST_F(ProxyPoolServiceTest, AssignsBySlotAndKeepsTheAssignment) {
  give({a, b});
  EXPECT_EQ(pool.proxyForSlot(3), a);
  // Asking for slot 3 sizes assigned() to four, with slots 0 to 2 left empty.
  ASSERT_EQ(pool.assigned().size(), 4u);
  EXPECT_FALSE(pool.assigned()[0] || pool.assigned()[1] || pool.assigned()[2]);
  EXPECT_EQ(pool.proxyForSlot(3), a);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pool.proxyForSlot(0), b);
  EXPECT_EQ(pool.proxyForSlot(0), b);
  EXPECT_EQ(calls, 2);
}

TEST_F(ProxyPoolServiceTest, ReleasedSlotDrawsANewProxy) {
  give({a, b});
  EXPECT_EQ(pool.proxyForSlot(2), a);
  pool.releaseProxyForSlot(2);
  EXPECT_EQ(pool.proxyForSlot(2), b);
}

TEST_F(ProxyPoolServiceTest, RotationReplacesOrKeepsWhenExhausted) {
  give({a, b});
  EXPECT_EQ(pool.rotateProxyForSlot(1), a);  // never had one: stored
  EXPECT_EQ(pool.proxyForSlot(1), a);
  EXPECT_EQ(pool.rotateProxyForSlot(1), b);
  // Once the provider is exhausted, rotation returns nothing and the slot keeps b.
  EXPECT_EQ(pool.rotateProxyForSlot(1), std::nullopt);  // exhausted
  EXPECT_EQ(pool.proxyForSlot(1), b);
}

TEST_F(ProxyPoolServiceTest, ARestoredSlotHasItsFormerProxyAgainWithoutDrawing) {
  give({a, b, c});
  EXPECT_EQ(pool.proxyForSlot(1), a);
  EXPECT_EQ(pool.rotateProxyForSlot(1), b);
  pool.restoreProxyForSlot(1, a);
  EXPECT_EQ(pool.assigned()[1], a);
  EXPECT_EQ(pool.proxyForSlot(1), a);
  EXPECT_EQ(calls, 2);
  // Restoring does not ask the provider and does not return b to it, so the next draw is c.
  EXPECT_EQ(pool.rotateProxyForSlot(1), c);  // b was drawn once and is not given again

  pool.restoreProxyForSlot(1, std::nullopt);  // a slot that had none has none again
  EXPECT_FALSE(pool.assigned()[1]);
  // Out-of-range slots are ignored. The size stays 2 because slot 1 is still the highest.
  pool.restoreProxyForSlot(-1, a);
  pool.restoreProxyForSlot(ProxyPoolService::kMaxSlots, a);
  EXPECT_EQ(pool.assigned().size(), 2u);
}

// When the provider gives nothing, no entries are created, not even empty ones below slot 5.
TEST_F(ProxyPoolServiceTest, ProviderGivingNoneLeavesAssignmentsAlone) {
  give({std::nullopt});
  EXPECT_EQ(pool.proxyForSlot(5), std::nullopt);
  EXPECT_TRUE(pool.assigned().empty());
}

TEST_F(ProxyPoolServiceTest, WithoutProviderNothingIsGiven) {
  EXPECT_EQ(pool.proxyForSlot(0), std::nullopt);
  EXPECT_EQ(pool.rotateProxyForSlot(0), std::nullopt);
  pool.releaseProxyForSlot(7);
  EXPECT_TRUE(pool.assigned().empty());
}

TEST_F(ProxyPoolServiceTest, NewProviderForgetsAssignments) {
  give({a});
  EXPECT_EQ(pool.proxyForSlot(0), a);
  give({c});
  EXPECT_TRUE(pool.assigned().empty());
  EXPECT_EQ(pool.proxyForSlot(0), c);
}

// Every out-of-range slot is refused before the provider is asked, so `calls` stays 0.
TEST_F(ProxyPoolServiceTest, BadSlotsAreRefusedWithoutDrawing) {
  give({a});
  for (std::int64_t slot : {std::int64_t{-1}, ProxyPoolService::kMaxSlots, std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(pool.proxyForSlot(slot), std::nullopt);
    EXPECT_EQ(pool.rotateProxyForSlot(slot), std::nullopt);
    pool.releaseProxyForSlot(slot);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(pool.assigned().empty());
}

}  // namespace
}  // namespace tamberlyne::proxy
