#pragma once
// Helpers for the premium-proxy tests: an in-memory secret store and a main loop that lets a test wait, without
// sleeping, until worker threads have posted their results.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/MainLoop.h"
#include "core/SecretStore.h"
#include "core/ServicesConfig.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::testing {

// Answers a look-up as a Secret Service does, on the main loop after the call; with `holdLookups` the answers wait
// until the test gives them (a locked or slow keyring), each with the key stored at that moment. Without `available`
// the store is out of reach: look-ups find nothing and stores fail.
class MemorySecretStore final : public core::SecretStore {
 public:
  void readAccountKey(AccountKeyReadingAnswer done) const override {
    ++lookups;
    if (holdLookups) {
      heldLookups.push_back(std::move(done));
      return;
    }
    core::mainLoop().post([this, done = std::move(done)] { done(reading()); });
  }
  // Answers the held look-up at `index` (in the order asked), leaving the others held.
  void answerHeldLookup(std::size_t index) { answerHeldLookupWith(index, reading()); }
  // The same with a given answer: one read before a later store changed the key.
  void answerHeldLookupWith(std::size_t index, AccountKeyReading answer) {
    auto done = std::move(heldLookups.at(index));
    heldLookups.at(index) = nullptr;
    if (done) done(std::move(answer));
  }
  bool setAccountKey(const std::string& value) override {
    if (!available) return false;
    key = value.empty() ? std::nullopt : std::optional<std::string>(value);
    return true;
  }
  AccountKeyReading reading() const {
    if (!available) return {};
    return {.reachable = true, .key = key};
  }
  std::optional<std::string> key;
  bool available = true;
  bool holdLookups = false;
  mutable std::size_t lookups = 0;
  mutable std::vector<AccountKeyReadingAnswer> heldLookups;
};

// Forwards to a virtual loop and counts posts, so a test can wait for a worker's hand-off and then drain the loop.
class PostCountingLoop final : public core::MainLoop {
 public:
  explicit PostCountingLoop(core::VirtualMainLoop& inner) : inner_(inner) { core::setMainLoop(this); }
  ~PostCountingLoop() override { core::setMainLoop(&inner_); }

  void post(Job job) override {
    inner_.post(std::move(job));
    std::lock_guard lock(mutex_);
    ++posts_;
    posted_.notify_all();
  }
  core::TimerHandle postAfter(std::chrono::milliseconds delay, Job job) override {
    return inner_.postAfter(delay, std::move(job));
  }
  // Waits until `count` posts have arrived in total, then runs everything posted.
  void runAfterPosts(std::size_t count) {
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [&] { return posts_ >= count; });
    }
    inner_.runUntilIdle();
  }

 private:
  core::VirtualMainLoop& inner_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::size_t posts_ = 0;
};

// Installs premium payload settings for one test and restores the previous ones.
class ScopedServicesConfig {
 public:
  explicit ScopedServicesConfig(core::ServicesConfig config) : previous_(core::ServicesConfig::current()) {
    core::ServicesConfig::setCurrent(std::move(config));
  }
  ~ScopedServicesConfig() { core::ServicesConfig::setCurrent(previous_); }

 private:
  core::ServicesConfig previous_;
};

}  // namespace tamberlyne::testing
