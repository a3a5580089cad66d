#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "core/MainLoop.h"

namespace tamberlyne::core {

// Work off the main thread whose result comes back on the main loop, for the one owner that holds this object.
// `run` starts a thread for `work` and hands its result to `deliver` on the main loop. A result is dropped, never
// delivered, when its owner is gone (this object destroyed) or dropped its work (`dropAll`) after the run began.
// Threads are joined as their results arrive, by `dropAll` and by the destructor, which therefore waits for work
// still running. Make it the owner's last member, so that it goes (and joins) before anything the work uses.
// Everything here is called on the main thread; only `work` runs elsewhere.
class BackgroundWork {
 public:
  BackgroundWork() = default;
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // `work` returns the result (copyable); `deliver` takes it on the main loop.
  template <typename Work, typename Deliver>
  void run(Work work, Deliver deliver) {
    start([work = std::move(work), deliver = std::move(deliver)]() mutable -> MainLoop::Job {
      auto result = work();
      return [deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); };
    });
  }
  // Runs `job` on the main loop after the current work, unless the owner is gone or dropped its work by then.
  void post(MainLoop::Job job);

  // Drops the results of all work begun so far and waits for its threads to end (the owner shuts down).
  void dropAll();
  // Waits until all work begun so far has ended; its results are then queued on the main loop.
  void waitForWork();

 private:
  void start(std::function<MainLoop::Job()> work);
  void deliver(std::uint64_t run, std::uint64_t generation, const MainLoop::Job& job);
  void joinAll();

  std::map<std::uint64_t, std::thread> threads_;
  std::uint64_t nextRun_ = 0;
  std::uint64_t generation_ = 0;  // raised by dropAll: results of older work find it changed
  // Read by posted results on the main loop: expired once the owner is gone.
  std::shared_ptr<BackgroundWork*> self_ = std::make_shared<BackgroundWork*>(this);
};

}  // namespace tamberlyne::core
