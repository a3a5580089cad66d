#pragma once
// A remote-configuration service on loopback for tests: answers GET /config with the scripted status and body,
// counts requests, and can hang until released.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::testing {

class RemoteConfigTestServer {
 public:
  RemoteConfigTestServer() {
    http_.routes().Get("/config", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      std::unique_lock lock(mutex_);
      if (hanging_) released_.wait(lock, [this] { return !hanging_; });
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    http_.start();
  }
  ~RemoteConfigTestServer() {
    release();
    http_.stop();
  }

  void serve(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
  }
  void hang() {
    std::lock_guard lock(mutex_);
    hanging_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      hanging_ = false;
    }
    released_.notify_all();
  }
  int requests() const { return requests_; }
  std::string url() const { return http_.url("/config"); }

 private:
  LoopbackHttpServer http_;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool hanging_ = false;
  std::string body_ = "{}";
  int status_ = 200;
};

// Runs the virtual loop until `done` holds: results come from a worker thread, so this waits for real events
// (bounded, so a broken client fails the test instead of hanging it).
inline bool runLoopUntil(core::VirtualMainLoop& loop, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    loop.runUntilIdle();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tamberlyne::testing
