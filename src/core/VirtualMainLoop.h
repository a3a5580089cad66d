#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "core/MainLoop.h"

namespace tamberlyne::core {

// A main loop with virtual time for tests: nothing runs until the test drains it or advances the clock.
class VirtualMainLoop final : public MainLoop {
 public:
  void post(Job job) override;
  TimerHandle postAfter(std::chrono::milliseconds delay, Job job) override;

  // Runs posted jobs (and jobs they post) until none is left; timers run only when due.
  void runUntilIdle();
  // Moves the clock forward, running every timer that falls due, in order, and the jobs they post.
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds now() const { return now_; }
  std::size_t pendingTimers() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Job> queue_;
  std::chrono::milliseconds now_{0};
  std::uint64_t sequence_ = 0;
  std::map<std::tuple<std::chrono::milliseconds, std::uint64_t>, std::pair<Job, std::shared_ptr<bool>>> timers_;
};

}  // namespace tamberlyne::core
