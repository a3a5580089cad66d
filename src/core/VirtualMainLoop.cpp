/*
 * Queues posted jobs and timers under one mutex and runs them only when a test calls runUntilIdle
 * or advance. Timers are keyed by due time and then by a sequence number, so timers due at the
 * same time run in the order they were posted; the shared flag that the TimerHandle holds marks
 * cancellation.
 */
#include "core/VirtualMainLoop.h"

namespace tamberlyne::core {

void VirtualMainLoop::post(Job job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
}

TimerHandle VirtualMainLoop::postAfter(std::chrono::milliseconds delay, Job job) {
  auto cancelled = std::make_shared<bool>(false);
  std::lock_guard lock(mutex_);
  timers_.emplace(std::make_tuple(now_ + std::max(delay, std::chrono::milliseconds(0)), sequence_++),
                  std::make_pair(std::move(job), cancelled));
  return TimerHandle(cancelled);
}

void VirtualMainLoop::runUntilIdle() {
  for (;;) {
    std::vector<Job> batch;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      // Swapping the queue out before running lets jobs post more without holding the lock; the
      // outer loop runs those in the next batch.
      batch.swap(queue_);
    }
    for (auto& job : batch) job();
  }
}

void VirtualMainLoop::advance(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  runUntilIdle();
  for (;;) {
    Job job;
    std::shared_ptr<bool> cancelled;
    {
      std::lock_guard lock(mutex_);
      auto it = timers_.begin();
      // The clock jumps to each timer's due time before it runs, so it and the jobs it posts see
      // that time.
      if (it == timers_.end() || std::get<0>(it->first) > target) break;
      now_ = std::get<0>(it->first);
      job = std::move(it->second.first);
      cancelled = std::move(it->second.second);
      timers_.erase(it);
    }
    if (!*cancelled) {
      *cancelled = true;
      job();
    }
    runUntilIdle();
  }
  now_ = target;
}

std::size_t VirtualMainLoop::pendingTimers() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, value] : timers_) n += *value.second ? 0 : 1;
  return n;
}

}  // namespace tamberlyne::core
