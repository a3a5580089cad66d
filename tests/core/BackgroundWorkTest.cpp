// Work off the main thread: results arrive on the main loop only, never after their owner went or dropped its work,
// and no thread outlives the owner.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/BackgroundWork.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::core {
namespace {

class BackgroundWorkTest : public ::testing::Test {
 protected:
  void SetUp() override { setMainLoop(&loop); }
  void TearDown() override { setMainLoop(nullptr); }

  VirtualMainLoop loop;
  std::vector<std::string> delivered;
};

TEST_F(BackgroundWorkTest, DeliversEachResultOnTheMainLoopAndNowhereElse) {
  BackgroundWork work;
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workedOn, deliveredOn;
  work.run(
      [&] {
        workedOn = std::this_thread::get_id();
        return std::string("first");
      },
      [&](std::string result) {
        deliveredOn = std::this_thread::get_id();
        delivered.push_back(result);
      });
  work.run([] { return std::string("second"); }, [&](std::string result) { delivered.push_back(result); });
  work.waitForWork();
  EXPECT_TRUE(delivered.empty());  // the results wait for the main loop
  loop.runUntilIdle();
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_NE(workedOn, mainThread);
  EXPECT_EQ(deliveredOn, mainThread);
}

TEST_F(BackgroundWorkTest, DropsResultsAndPostsOnceTheOwnerIsGoneOrDroppedItsWork) {
  struct Case {
    const char* name;
    bool destroyOwner;  // else the owner drops its work and goes on
  };
  for (const auto& c : {Case{"owner gone", true}, Case{"work dropped", false}}) {
    SCOPED_TRACE(c.name);
    delivered.clear();
    auto work = std::make_unique<BackgroundWork>();
    work->run([] { return std::string("late"); }, [&](std::string result) { delivered.push_back(result); });
    work->post([&] { delivered.push_back("posted"); });
    work->waitForWork();  // the result is queued on the main loop
    if (c.destroyOwner) {
      work.reset();
    } else {
      work->dropAll();
    }
    loop.runUntilIdle();
    EXPECT_TRUE(delivered.empty());
    if (!work) continue;
    // Work begun after the drop is the owner's again.
    work->run([] { return std::string("fresh"); }, [&](std::string result) { delivered.push_back(result); });
    work->post([&] { delivered.push_back("posted"); });
    work->waitForWork();
    loop.runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<std::string>{"posted", "fresh"}));
  }
}

// Shutting down waits for work still running: its thread is joined, not left to touch a gone owner.
TEST_F(BackgroundWorkTest, ShuttingDownWaitsForWorkStillRunning) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "dropAll");
    std::mutex mutex;
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
      std::lock_guard lock(mutex);
      order.emplace_back(what);
    };
    std::promise<void> started, gate;
    auto opened = gate.get_future().share();
    auto work = std::make_unique<BackgroundWork>();
    work->run(
        [&, opened] {
          started.set_value();
          opened.wait();
          note("work ended");
          return 0;
        },
        [&](int) { note("delivered"); });
    started.get_future().wait();
    std::thread opener([&] {
      note("gate opened");
      gate.set_value();
    });
    if (destroy) {
      work.reset();
    } else {
      work->dropAll();
    }
    note("shut down");
    opener.join();
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"gate opened", "work ended", "shut down"}));
  }
}

}  // namespace
}  // namespace tamberlyne::core
