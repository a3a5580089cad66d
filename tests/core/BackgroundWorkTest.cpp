// Work off the main thread: results arrive on the main loop only, never after their owner went or dropped its work,
// and no thread outlives the owner.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/BackgroundWork.h"

namespace tamberlyne::core {
namespace {

class BackgroundWorkTest : public testing::TelemetryFixture {
 protected:
  static std::string failedAs(const std::string& reason) { return "failed: " + reason; }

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
      },
      failedAs);
  work.run([] { return std::string("second"); }, [&](std::string result) { delivered.push_back(result); }, failedAs);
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
    work->run([] { return std::string("late"); }, [&](std::string result) { delivered.push_back(result); }, failedAs);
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
    work->run([] { return std::string("fresh"); }, [&](std::string result) { delivered.push_back(result); }, failedAs);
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
        [&](int) { note("delivered"); }, [](const std::string&) { return -1; });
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

// Work that cannot run, because no thread can be started for it (the user's thread or process limit) or because it
// throws, fails as its owner says work of its kind fails: the failure arrives on the main loop as a result does, and
// the log says why. The owner's next work runs as usual.
TEST_F(BackgroundWorkTest, WorkThatCannotRunDeliversItsFailure) {
  struct Case {
    const char* name;
    bool threadStarts;
    const char* failure;
    const char* logged;
  };
  const Case cases[] = {
      {"no thread can be started", false, "failed: Resource temporarily unavailable",
       "BackgroundWork: cannot start a thread - Resource temporarily unavailable"},
      {"the work throws", true, "failed: disk on fire", "std::runtime_error thrown in a worker thread: disk on fire"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delivered.clear();
    logs.clear();
    BackgroundWork work;
    {
      std::optional<testing::ThreadStartsFail> noThreads;
      if (!c.threadStarts) noThreads.emplace();
      work.run([]() -> std::string { throw std::runtime_error("disk on fire"); },
               [&](std::string result) { delivered.push_back(result); }, failedAs);
      work.waitForWork();
      EXPECT_TRUE(delivered.empty()) << "the failure waits for the main loop, as a result does";
      loop.runUntilIdle();
      EXPECT_EQ(delivered, std::vector<std::string>{c.failure});
      EXPECT_TRUE(logs.contains(c.logged));
    }
    work.run([] { return std::string("next"); }, [&](std::string result) { delivered.push_back(result); }, failedAs);
    work.waitForWork();
    loop.runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<std::string>{c.failure, "next"}));
  }
  // What was thrown is also reported, once.
  ASSERT_EQ(crashReporter.nonFatals.size(), 1u);
  EXPECT_EQ(crashReporter.nonFatals[0].domain, "UncaughtException");
  EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription,
            "std::runtime_error thrown in a worker thread: disk on fire");
}

}  // namespace
}  // namespace tamberlyne::core
