/*
 * Runs FeedUpdater against a loopback HTTP feed server and records the delegate's callbacks and
 * the pages it opens. A check runs on a worker thread. Each test calls checkForUpdates, then
 * waitForWorker, then runs the fixture's loop until idle, so results posted to the loop reach the
 * delegate. Covers found and not-found outcomes, failures that keep the previously found update, a
 * thread that cannot start, a missing feed, refused plain http, the default updater reading
 * ServicesConfig, and the view model following canCheckForUpdates.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/ServicesConfig.h"
#include "updates/CheckForUpdatesViewModel.h"
#include "updates/FeedUpdater.h"

namespace tamberlyne::updates {
namespace {

// Records each callback as a short string in call order, with error codes as integers, so
// "failed:1" compares against a code's value. lastError keeps the latest error from either a
// failed cycle or a check that could not start.
class RecordingDelegate final : public UpdaterDelegate {
 public:
  void updateCycleFinished(const std::optional<UpdaterError>& error) override {
    calls.push_back(error ? "failed:" + std::to_string(error->code) : "finished");
    lastError = error;
  }
  void foundValidUpdate(const std::string& version) override { calls.push_back("found:" + version); }
  void foundNoUpdate() override { calls.push_back("none"); }
  void finishedLoadingFeed() override { calls.push_back("loaded"); }
  void willDownloadUpdate(const std::string&) override { calls.push_back("download"); }
  void failedToDownloadUpdate(const std::string&, const UpdaterError&) override { calls.push_back("download-failed"); }
  void checkCouldNotStart(const UpdaterError& reason) override {
    calls.push_back("not-started:" + std::to_string(reason.code));
    lastError = reason;
  }
  std::vector<std::string> calls;
  std::optional<UpdaterError> lastError;
};

// A feed server on loopback. The "slow" path holds its answer until the test releases it.
class FeedServer {
 public:
  FeedServer() {
    // The handler runs on the server's thread. In the slow path it waits until release_ is set,
    // which happens only in the destructor, so a slow answer outlasts any timeout the updater
    // uses.
    http_.routes().Get("/feed", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      if (slow_) released_.wait(lock, [this] { return release_; });
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    http_.start();
  }
  ~FeedServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    http_.stop();
  }
  // Set under the mutex because the handler reads these fields on the server's thread.
  void answer(int status, std::string body, bool slow = false) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    slow_ = slow;
  }
  std::string url() const { return http_.url("/feed"); }

 private:
  testing::LoopbackHttpServer http_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool slow_ = false;
  int status_ = 200;
  std::string body_;
};

class FeedUpdaterTest : public testing::TelemetryFixture {
 protected:
  // The 500 ms timeout keeps the slow case short, and allowLoopbackHttp lets the test's http
  // address through. The cases show the fallback address being opened when the chosen entry has no
  // usable address of its own. The page opener records pages instead of opening them.
  std::shared_ptr<FeedUpdater> makeUpdater(std::string url) {
    FeedUpdaterOptions options;
    options.feedURL = std::move(url);
    options.timeout = std::chrono::milliseconds(500);
    options.allowLoopbackHttp = true;
    options.fallbackDownloadURL = "https://tamberlyne.org/download-file";
    auto updater = std::make_shared<FeedUpdater>(delegate, std::make_shared<core::CurlHttpTransport>(), options,
                                                 RunningVersion{"3.8.0", 380});
    updater->setPageOpener([this](const std::string& page) { openedPages.push_back(page); });
    updater->start();
    return updater;
  }
  // The order matters: waitForWorker lets the network work finish, then runUntilIdle delivers the
  // delegate calls posted to the loop.
  void runCheck(FeedUpdater& updater) {
    updater.checkForUpdates();
    updater.waitForWorker();
    loop.runUntilIdle();
  }

  FeedServer server;
  RecordingDelegate delegate;
  std::vector<std::string> openedPages;
};

TEST_F(FeedUpdaterTest, ReportsWhatTheFeedOffers) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> calls;
    std::vector<std::string> pages;
  };
  // The newest entry wins regardless of its position ("3.10.0" over "3.9.9"). The same version and
  // build is no update, while the same version with a higher build is one. A non-web address falls
  // back to the configured page, and unknown top-level keys are ignored.
  const std::vector<Case> cases{
      {"newer release", R"({"items":[{"version":"3.9.0","build":390,"downloadURL":"https://tamberlyne.org/get"}]})",
       {"loaded", "found:3.9.0", "finished"}, {"https://tamberlyne.org/get"}},
      {"newest of several",
       R"({"items":[{"version":"3.8.5"},{"version":"3.10.0","build":1},{"version":"3.9.9","build":999}]})",
       {"loaded", "found:3.10.0", "finished"}, {"https://tamberlyne.org/download-file"}},
      {"same build is no update", R"({"items":[{"version":"3.8.0","build":380}]})", {"loaded", "none", "finished"},
       {}},
      {"same version higher build", R"({"items":[{"version":"3.8.0","build":381,"downloadURL":"file:///x"}]})",
       {"loaded", "found:3.8.0", "finished"}, {"https://tamberlyne.org/download-file"}},
      {"older release", R"({"items":[{"version":"3.7.9","build":999}],"extra":true})", {"loaded", "none", "finished"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate.calls.clear();
    openedPages.clear();
    server.answer(200, c.body);
    auto updater = makeUpdater(server.url());
    runCheck(*updater);
    EXPECT_EQ(delegate.calls, c.calls);
    EXPECT_EQ(openedPages, c.pages);
    // After every check, finished or not, the updater can check again.
    EXPECT_TRUE(updater->canCheckForUpdates().get());
  }
}

TEST_F(FeedUpdaterTest, AFailedCheckIsReportedAndChangesNothing) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool slow;
    UpdaterErrorCode code;
  };
  const std::vector<Case> cases{
      {"server error", 500, R"({"items":[{"version":"9.0.0"}]})", false, UpdaterErrorCode::badStatus},
      {"slow", 200, R"({"items":[{"version":"9.0.0"}]})", true, UpdaterErrorCode::unreachable},
      {"not json", 200, "<rss>{oops", false, UpdaterErrorCode::malformedFeed},
      {"not an object", 200, R"([{"version":"9.0.0"}])", false, UpdaterErrorCode::malformedFeed},
      {"items missing", 200, R"({"version":"9.0.0"})", false, UpdaterErrorCode::malformedFeed},
      {"no items", 200, R"({"items":[]})", false, UpdaterErrorCode::noVersion},
      {"no usable version", 200,
       R"({"items":[{"build":999},{"version":""},{"version":7},{"version":"9.0","build":"1"}]})", false,
       UpdaterErrorCode::noVersion},
  };
  // A first successful check records an update, and every failing case must leave that update as
  // it was.
  server.answer(200, R"({"items":[{"version":"3.9.0","build":390}]})");
  auto updater = makeUpdater(server.url());
  runCheck(*updater);
  ASSERT_TRUE(updater->availableUpdate().has_value());
  const auto found = *updater->availableUpdate();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate.calls.clear();
    openedPages.clear();
    // A slow answer is held past the 500 ms timeout, so the check reports unreachable.
    server.answer(c.status, c.body, c.slow);
    runCheck(*updater);
    // Exactly one callback is expected, with no "loaded" before it.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"failed:" + std::to_string(static_cast<int>(c.code))}));
    ASSERT_TRUE(delegate.lastError.has_value());
    // The version offered in a failed feed must not appear in the error's description.
    EXPECT_EQ(delegate.lastError->localizedDescription.find("9.0.0"), std::string::npos);
    EXPECT_EQ(updater->availableUpdate(), found);
    EXPECT_TRUE(openedPages.empty());
    EXPECT_TRUE(updater->canCheckForUpdates().get());
  }
}

TEST_F(FeedUpdaterTest, UnreachableFeedIsAFailedCheck) {
  // The server is destroyed within its own scope, so its address points at a closed port. The
  // result is code 1, the same code the thread failure below reports.
  std::string closedURL;
  {
    FeedServer gone;
    closedURL = gone.url();
  }
  auto updater = makeUpdater(closedURL);
  runCheck(*updater);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"failed:1"}));
  EXPECT_FALSE(updater->availableUpdate().has_value());
}

// "Check for Updates…" when no thread can be started for the check (the user's thread or process limit is reached):
// a failed check that says the feed could not be reached, after which the updater can check again.
TEST_F(FeedUpdaterTest, ACheckWhoseThreadCannotStartIsAFailedCheck) {
  server.answer(200, R"({"items":[{"version":"3.9.0","build":390}]})");
  auto updater = makeUpdater(server.url());
  {
    // Thread starts fail only inside this block, and the expected text below is the system's
    // message for that failure.
    testing::ThreadStartsFail noThreads;
    runCheck(*updater);
  }
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"failed:1"}));
  ASSERT_TRUE(delegate.lastError.has_value());
  EXPECT_EQ(delegate.lastError->localizedDescription,
            "The update feed could not be reached: Resource temporarily unavailable");
  EXPECT_TRUE(updater->canCheckForUpdates().get());
}

// Without a feed no check can start, and one asked for all the same (the forced-update overlay's "Update Now") is
// told at once that it could not start, and why, with no cycle's end; before start and while a check runs, asking
// does nothing.
TEST_F(FeedUpdaterTest, CannotCheckBeforeStartWithoutAFeedOrWhileChecking) {
  // With an empty feed address, a request before start is dropped silently. After start,
  // canCheckForUpdates is false, and a request is answered through checkCouldNotStart with
  // noFeedConfigured rather than through updateCycleFinished.
  FeedUpdaterOptions options;
  options.feedURL = "";
  FeedUpdater noFeed(delegate, std::make_shared<core::CurlHttpTransport>(), options, {"3.8.0", 380});
  noFeed.checkForUpdates();  // not started
  loop.runUntilIdle();
  EXPECT_TRUE(delegate.calls.empty());
  noFeed.start();
  EXPECT_FALSE(noFeed.canCheckForUpdates().get());
  noFeed.checkForUpdates();
  loop.runUntilIdle();
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"not-started:" +
                                      std::to_string(static_cast<int>(UpdaterErrorCode::noFeedConfigured))}));
  ASSERT_TRUE(delegate.lastError.has_value());
  EXPECT_EQ(delegate.lastError->localizedDescription, "No update feed is configured for this copy of Tamberlyne.");
  EXPECT_FALSE(noFeed.canCheckForUpdates().get());
  delegate.calls.clear();

  // The slow answer and a 300 ms timeout keep the first check running while the second request is
  // ignored, so only one delegate call results.
  server.answer(200, R"({"items":[{"version":"3.8.0"}]})", /*slow=*/true);
  options.feedURL = server.url();
  options.allowLoopbackHttp = true;
  options.timeout = std::chrono::milliseconds(300);
  FeedUpdater updater(delegate, std::make_shared<core::CurlHttpTransport>(), options, {"3.8.0", 380});
  EXPECT_FALSE(updater.canCheckForUpdates().get());
  updater.start();
  ASSERT_TRUE(updater.canCheckForUpdates().get());
  updater.checkForUpdates();
  // canCheckForUpdates turns false as soon as checkForUpdates returns, before the worker ends.
  EXPECT_FALSE(updater.canCheckForUpdates().get());
  updater.checkForUpdates();  // ignored while the first runs
  updater.waitForWorker();
  loop.runUntilIdle();
  EXPECT_EQ(delegate.calls.size(), 1u);
  EXPECT_TRUE(updater.canCheckForUpdates().get());
}

TEST_F(FeedUpdaterTest, PlainHttpFeedIsRefusedOutsideLoopbackTests) {
  FeedUpdaterOptions options;
  // Without allowLoopbackHttp, a plain http address is refused and reported as failed:1.
  options.feedURL = server.url();  // http, and loopback http is not allowed here
  FeedUpdater updater(delegate, std::make_shared<core::CurlHttpTransport>(), options, {"3.8.0", 380});
  updater.start();
  runCheck(updater);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"failed:1"}));
}

TEST_F(FeedUpdaterTest, DefaultUpdaterReadsTheServicesFilesFeedAddress) {
  // ServicesConfig is process-wide, so it is saved here and restored after the loop for the tests
  // that follow.
  const auto saved = core::ServicesConfig::current();
  for (const std::string feed : {"", "https://updates.tamberlyne.org/feed.json"}) {
    auto services = saved;
    services.updateFeedURL = feed;
    core::ServicesConfig::setCurrent(services);
    auto updater = FeedUpdater::makeDefault(delegate);
    updater->start();
    EXPECT_EQ(updater->canCheckForUpdates().get(), !feed.empty());
  }
  core::ServicesConfig::setCurrent(saved);
}

TEST_F(FeedUpdaterTest, MenuItemFollowsTheUpdaterAfterTheFirstDeliveredValue) {
  server.answer(200, R"({"items":[{"version":"3.8.0"}]})");
  auto updater = makeUpdater(server.url());
  // The model starts false and takes the updater's value only once the loop delivers it.
  CheckForUpdatesViewModel model(updater);
  EXPECT_FALSE(model.canCheckForUpdates.get());  // nothing delivered yet
  loop.runUntilIdle();
  EXPECT_TRUE(model.canCheckForUpdates.get());

  model.checkForUpdates();
  loop.runUntilIdle();
  // The model follows the updater: false while the worker runs, true again after it ends.
  EXPECT_FALSE(model.canCheckForUpdates.get());  // the check is running
  updater->waitForWorker();
  loop.runUntilIdle();
  EXPECT_TRUE(model.canCheckForUpdates.get());
  EXPECT_EQ(delegate.calls.back(), "finished");
}

}  // namespace
}  // namespace tamberlyne::updates
