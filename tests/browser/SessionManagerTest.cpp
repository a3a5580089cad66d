/*
 * Checks SessionManager's slot bookkeeping. acquireSessionSlot returns the lowest free index below
 * the capacity, or nullopt when every slot is taken. releaseSessionSlot frees a taken slot; an
 * out-of-range or already-free slot instead records one non-fatal and a log line and changes
 * nothing. activeSessions tracks the number of taken slots and notifies observers only when it
 * really changes. The fixture's crashReporter and logs capture the reports, and a seeded random
 * run compares the manager with a plain vector of flags.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "browser/SessionIsolationMode.h"
#include "browser/SessionManager.h"

namespace tamberlyne::browser {
namespace {

class SessionManagerTest : public testing::TelemetryFixture {};

TEST_F(SessionManagerTest, GivesTheLowestFreeSlot) {
  SessionManager manager(20);
  EXPECT_EQ(manager.acquireSessionSlot(), 0);
  EXPECT_EQ(manager.acquireSessionSlot(), 1);
  manager.releaseSessionSlot(0);
  EXPECT_EQ(manager.acquireSessionSlot(), 0);
  EXPECT_EQ(manager.acquireSessionSlot(), 2);
  // Four acquires and one release leave slots 0, 1 and 2 taken, so the count is 3.
  EXPECT_EQ(manager.activeSessions.get(), 3);
}

TEST_F(SessionManagerTest, AtCapacityGivesNone) {
  SessionManager manager(20);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(manager.acquireSessionSlot(), i);
  EXPECT_FALSE(manager.canCreateSession());
  EXPECT_EQ(manager.acquireSessionSlot(), std::nullopt);
  EXPECT_EQ(manager.activeSessions.get(), 20);
  EXPECT_TRUE(crashReporter.nonFatals.empty());

  // A capacity of zero has no slot at all, so even the first acquire returns nullopt.
  SessionManager empty(0);
  EXPECT_EQ(empty.acquireSessionSlot(), std::nullopt);
}

TEST_F(SessionManagerTest, BadReleasesAreFaultsThatChangeNothing) {
  struct Case {
    std::int64_t slot;
    std::string description;
  };
  const Case cases[] = {
      {25, "SessionManager: releaseSessionSlot called with out-of-range slot 25."},
      {-1, "SessionManager: releaseSessionSlot called with out-of-range slot -1."},
      {4, "SessionManager: releaseSessionSlot called for slot 4 already free."},
  };
  SessionManager manager(20);
  // Taking slots 0 to 4 and then freeing 4 leaves a count of 4, and every bad release below must
  // keep it at 4.
  for (int i = 0; i < 5; ++i) manager.acquireSessionSlot();
  manager.releaseSessionSlot(4);  // the first release of 4 is good
  for (const auto& c : cases) {
    // Cleared for each case, so each bad release is seen to record exactly one non-fatal.
    crashReporter.nonFatals.clear();
    manager.releaseSessionSlot(c.slot);
    ASSERT_EQ(crashReporter.nonFatals.size(), 1u) << c.slot;
    EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, c.description);
    EXPECT_TRUE(logs.contains("Non-fatal recorded: " + c.description));
    EXPECT_EQ(manager.activeSessions.get(), 4) << c.slot;
  }
  // The out-of-range case also writes a log line in its own wording, apart from the non-fatal's
  // description.
  EXPECT_TRUE(logs.contains("Attempted to release invalid session slot: 25"));
}

TEST_F(SessionManagerTest, CountMatchesTakenSlotsAfterAnySequence) {
  // The fixed seed replays the same 2000 steps on every run.
  std::mt19937 random(7);
  SessionManager manager(20);
  std::vector<bool> taken(20, false);
  for (int step = 0; step < 2000; ++step) {
    if (random() % 2 == 0) {
      auto slot = manager.acquireSessionSlot();
      // The first false flag is the lowest free slot, which is what the manager must hand out.
      auto lowestFree = std::find(taken.begin(), taken.end(), false);
      if (lowestFree == taken.end()) {
        EXPECT_FALSE(slot);
      } else {
        ASSERT_TRUE(slot);
        EXPECT_EQ(*slot, lowestFree - taken.begin());
        taken[static_cast<std::size_t>(*slot)] = true;
      }
    } else {
      // random() % 22 spans 0 to 21, so slot spans -1 to 20, and both ends lie outside the 20
      // valid slots.
      const auto slot = static_cast<std::int64_t>(random() % 22) - 1;  // includes out-of-range slots
      manager.releaseSessionSlot(slot);
      // Out-of-range releases leave the model as it is, just as the manager must.
      if (slot >= 0 && slot < 20) taken[static_cast<std::size_t>(slot)] = false;
    }
    const auto count = std::count(taken.begin(), taken.end(), true);
    ASSERT_EQ(manager.activeSessions.get(), count);
    ASSERT_EQ(manager.canCreateSession(), count < 20);
  }
}

TEST_F(SessionManagerTest, PublishesEveryChange) {
  SessionManager manager(2);
  std::vector<std::int64_t> seen;
  auto connection = manager.activeSessions.observe([&](std::int64_t value) { seen.push_back(value); });
  manager.acquireSessionSlot();
  manager.acquireSessionSlot();
  // The third acquire finds capacity 2 full and publishes nothing, so seen never gets a second 2
  // in a row.
  manager.acquireSessionSlot();  // at capacity: no change
  manager.releaseSessionSlot(0);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 1}));
  connection.disconnect();
}

TEST(SessionIsolationMode, TextFormIsTheCaseName) {
  EXPECT_EQ(browser::toString(browser::SessionIsolationMode::perWindow), "perWindow");
  EXPECT_EQ(browser::toString(browser::SessionIsolationMode::perTab), "perTab");
}

}  // namespace
}  // namespace tamberlyne::browser
