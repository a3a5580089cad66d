#pragma once
// A scripted HttpTransport for service-client tests: records every request and answers from a queue of results.
// A result may be held back until the test releases it, to finish overlapping requests in any order.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "core/HttpTransport.h"

namespace tamberlyne::testing {

class FakeHttpTransport final : public core::HttpTransport {
 public:
  static core::HttpResult reply(long status, std::string body = "") {
    core::HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return {std::move(response), std::nullopt};
  }
  static core::HttpResult failure(core::HttpErrorKind kind, std::string message) {
    return {std::nullopt, core::HttpError{kind, std::move(message)}};
  }

  // Queues the answer to the next request; a held answer waits for release(index of the request).
  void enqueue(core::HttpResult result, bool held = false) {
    std::lock_guard lock(mutex_);
    script_.push_back({std::move(result), held});
  }
  void release(std::size_t requestIndex) {
    std::lock_guard lock(mutex_);
    released_.push_back(requestIndex);
    wake_.notify_all();
  }
  // Blocks until `count` requests have reached the transport (requests from worker threads arrive in any order).
  void waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return requests_.size() >= count; });
  }
  std::vector<core::HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  core::HttpResult perform(const core::HttpRequest& request) override {
    std::unique_lock lock(mutex_);
    const std::size_t index = requests_.size();
    requests_.push_back(request);
    wake_.notify_all();
    if (script_.empty()) return failure(core::HttpErrorKind::cannotConnect, "No scripted reply.");
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.held) {
      wake_.wait(lock, [&] { return std::find(released_.begin(), released_.end(), index) != released_.end(); });
    }
    return step.result;
  }

 private:
  struct Step {
    core::HttpResult result;
    bool held = false;
  };
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Step> script_;
  std::vector<std::size_t> released_;
  std::vector<core::HttpRequest> requests_;
};

}  // namespace tamberlyne::testing
