#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/GLibMainLoop.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::core {
namespace {

using std::chrono::milliseconds;

TEST(VirtualMainLoop, RunsTimersInDueOrderThenPostingOrderOnlyWhenDue) {
  VirtualMainLoop loop;
  std::vector<std::string> ran;
  const std::pair<int, const char*> timers[] = {{30, "c"}, {10, "a1"}, {20, "b"}, {10, "a2"}, {0, "zero"}};
  for (const auto& [delay, name] : timers) {
    loop.postAfter(milliseconds(delay), [&ran, name = std::string(name)] { ran.push_back(name); });
  }
  loop.runUntilIdle();
  EXPECT_TRUE(ran.empty());  // timers wait for the clock, even a zero delay

  loop.advance(milliseconds(15));
  EXPECT_EQ(ran, (std::vector<std::string>{"zero", "a1", "a2"}));
  EXPECT_EQ(loop.now(), milliseconds(15));
  loop.advance(milliseconds(15));
  EXPECT_EQ(ran, (std::vector<std::string>{"zero", "a1", "a2", "b", "c"}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(VirtualMainLoop, ACancelledTimerNeverRunsAndCancellingLaterIsHarmless) {
  VirtualMainLoop loop;
  int fired = 0;
  auto cancelled = loop.postAfter(milliseconds(10), [&] { fired += 1; });
  auto kept = loop.postAfter(milliseconds(10), [&] { fired += 10; });
  EXPECT_TRUE(cancelled.isActive());
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isActive());
  EXPECT_EQ(loop.pendingTimers(), 1u);
  loop.advance(milliseconds(10));
  EXPECT_EQ(fired, 10);
  EXPECT_FALSE(kept.isActive());  // ran
  kept.cancel();
  cancelled.cancel();
  TimerHandle empty;
  empty.cancel();
  EXPECT_EQ(fired, 10);
}

TEST(VirtualMainLoop, JobsAndTimersPostedWhileRunningRunInTheSameDrainWhenDue) {
  VirtualMainLoop loop;
  std::vector<std::string> ran;
  loop.post([&] {
    ran.push_back("job");
    loop.post([&] { ran.push_back("nested job"); });
  });
  loop.postAfter(milliseconds(5), [&] {
    ran.push_back("timer at " + std::to_string(loop.now().count()));
    loop.postAfter(milliseconds(5), [&] { ran.push_back("chained at " + std::to_string(loop.now().count())); });
    loop.postAfter(milliseconds(50), [&] { ran.push_back("too late"); });
    loop.post([&] { ran.push_back("posted by timer"); });
  });
  EXPECT_TRUE(ran.empty());  // nothing runs until the test drains the loop
  loop.advance(milliseconds(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"job", "nested job", "timer at 5", "posted by timer", "chained at 10"}));
  EXPECT_EQ(loop.pendingTimers(), 1u);
}

TEST(VirtualMainLoop, PostIsSafeFromOtherThreads) {
  VirtualMainLoop loop;
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) loop.post([&] { ++count; });
    });
  }
  for (auto& thread : threads) thread.join();
  loop.runUntilIdle();
  EXPECT_EQ(count, 1000);
}

// Iterates the default GLib context until `done` holds; a guard source ends the wait so a fault fails, not hangs.
template <typename Done>
bool iterateUntil(Done done) {
  bool gaveUp = false;
  const guint guard = g_timeout_add_seconds(10, [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &gaveUp);
  while (!done() && !gaveUp) g_main_context_iteration(nullptr, TRUE);
  if (!gaveUp) g_source_remove(guard);
  return done();
}

TEST(GLibMainLoop, PostFromTheMainThreadRunsLaterNotInsideTheCaller) {
  GLibMainLoop loop;
  bool ran = false;
  loop.post([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(iterateUntil([&] { return ran; }));
}

TEST(GLibMainLoop, PostFromAWorkerRunsOnTheMainThread) {
  GLibMainLoop loop;
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); ran = true; }); });
  worker.join();
  EXPECT_TRUE(iterateUntil([&] { return ran.load(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(GLibMainLoop, CancelledTimerDoesNotRunAndOthersDo) {
  GLibMainLoop loop;
  int fired = 0;
  auto cancelled = loop.postAfter(milliseconds(1), [&] { fired += 1; });
  loop.postAfter(milliseconds(2), [&] { fired += 10; });
  cancelled.cancel();
  EXPECT_TRUE(iterateUntil([&] { return fired != 0; }));
  // The cancelled one was due first; had it run, the sum would be odd.
  EXPECT_EQ(fired, 10);
}

// The two ways the program hands the loop its work: a job now, a timer already due.
std::vector<std::pair<std::string, std::function<void(MainLoop::Job)>>> schedulers(GLibMainLoop& loop) {
  return {{"post", [&loop](MainLoop::Job job) { loop.post(std::move(job)); }},
          {"postAfter 0 ms", [&loop](MainLoop::Job job) { loop.postAfter(milliseconds(0), std::move(job)); }}};
}

// A GLib source at `priority` ready on every pass: `onPass` runs on each until it returns false.
void attachEveryPass(int priority, std::function<bool()> onPass) {
  using Pass = std::function<bool()>;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(
      source,
      [](gpointer pass) -> gboolean { return (*static_cast<Pass*>(pass))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
      new Pass(std::move(onPass)), [](gpointer pass) { delete static_cast<Pass*>(pass); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

constexpr int kStream = 1000;  // passes a stream of work keeps ready before it ends by itself

// WebKit dispatches the messages of its processes at priority 100; an answer to "are you alive" that waits too long
// gets a process killed. A stream of the program's own work, each job bringing the next, must not hold them back.
TEST(GLibMainLoop, AStreamOfJobsLetsTheEnginesMessagesThrough) {
  GLibMainLoop loop;
  for (const auto& [name, schedule] : schedulers(loop)) {
    int ran = 0;
    std::function<void()> next = [&, schedule = schedule] {
      if (++ran < kStream) schedule(next);
    };
    schedule(next);
    int ranBeforeMessage = -1;
    attachEveryPass(100, [&] {
      ranBeforeMessage = ran;
      return false;
    });
    ASSERT_TRUE(iterateUntil([&] { return ran == kStream && ranBeforeMessage >= 0; })) << name;
    EXPECT_LT(ranBeforeMessage, kStream) << name << ": the message waited for the whole stream";
  }
}

// GTK lays out and paints at priority 120; on a slow display a frame is due on every pass. The program's jobs
// still run, and what they change shows in the next frame.
TEST(GLibMainLoop, JobsRunWhilePaintingIsDueOnEveryPass) {
  GLibMainLoop loop;
  for (const auto& [name, schedule] : schedulers(loop)) {
    int frames = 0;
    attachEveryPass(120, [&] { return ++frames < kStream; });
    int framesBeforeJob = -1;
    schedule([&] { framesBeforeJob = frames; });
    ASSERT_TRUE(iterateUntil([&] { return frames == kStream && framesBeforeJob >= 0; })) << name;
    EXPECT_LT(framesBeforeJob, kStream) << name << ": the job waited for painting to stop";
  }
}

}  // namespace
}  // namespace tamberlyne::core
