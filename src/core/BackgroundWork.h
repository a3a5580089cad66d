#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
//
// Work that cannot run fails as the owner says work of its kind fails: when no thread can be started for it (the
// user's thread or process limit is reached) or when it throws, `failed(reason)` makes the result that is delivered.
class BackgroundWork {
 public:
  // Starts a thread for `body`. The standard starter constructs a std::thread; tests replace it to see work whose
  // thread cannot be started.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
  BackgroundWork() = default;
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // `work` returns the result (copyable); `deliver` takes it on the main loop. `failed` takes the reason, text as
  // the system or the exception gives it, and returns the result of work that could not run.
  template <typename Work, typename Deliver, typename Failed>
  void run(Work work, Deliver deliver, Failed failed) {
    auto delivery = [deliver = std::move(deliver)](auto result) -> MainLoop::Job {
      return [deliver, result = std::move(result)]() mutable { deliver(std::move(result)); };
    };
    start([work = std::move(work), delivery]() mutable { return delivery(work()); },
          [failed = std::move(failed), delivery](const std::string& reason) { return delivery(failed(reason)); });
  }
  // Runs `job` on the main loop after the current work, unless the owner is gone or dropped its work by then.
  void post(MainLoop::Job job);

  // Drops the results of all work begun so far and waits for its threads to end (the owner shuts down).
  void dropAll();
  // Waits until all work begun so far has ended; its results are then queued on the main loop.
  void waitForWork();

  // Replaces the process's thread starter; none restores the standard one. Main thread, while no work runs.
  static void setThreadStarterForTesting(ThreadStarter starter);

 private:
  void start(std::function<MainLoop::Job()> work, std::function<MainLoop::Job(const std::string&)> failure);
  void deliver(std::uint64_t run, std::uint64_t generation, const MainLoop::Job& job);
  void joinAll();

  std::map<std::uint64_t, std::thread> threads_;
  std::uint64_t nextRun_ = 0;
  std::uint64_t generation_ = 0;  // raised by dropAll: results of older work find it changed
  // Read by posted results on the main loop: expired once the owner is gone.
  std::shared_ptr<BackgroundWork*> self_ = std::make_shared<BackgroundWork*>(this);
};

}  // namespace tamberlyne::core
