#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace tamberlyne::core {

// A cancellable timer or posted job. Cancelling after it ran, or twice, does nothing.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
  void cancel() {
    if (cancelled_) *cancelled_ = true;
  }
  bool isActive() const { return cancelled_ && !*cancelled_; }

 private:
  std::shared_ptr<bool> cancelled_;
};

// The main thread's event loop: all model code runs on it. Jobs posted from other threads run on it later.
class MainLoop {
 public:
  using Job = std::function<void()>;
  virtual ~MainLoop() = default;
  // Runs the job on the main loop after the current work; safe to call from any thread.
  virtual void post(Job job) = 0;
  // Runs the job once after the delay, unless cancelled first. Main thread only.
  virtual TimerHandle postAfter(std::chrono::milliseconds delay, Job job) = 0;
};

// The process's main loop, set once at start-up (the GLib one) or by a test (a virtual-time one).
MainLoop& mainLoop();
void setMainLoop(MainLoop* loop);

}  // namespace tamberlyne::core
