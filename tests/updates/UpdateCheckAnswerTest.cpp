/*
 * Tests the delegate that wraps another updater delegate, passes every event through to it, and
 * turns each finished check into one answer for the user. A recording delegate logs each call as a
 * short string, so the calls the wrapped delegate receives can be compared with those a delegate
 * gets when driven directly. The answers name the running version given to the wrapper, and a
 * found release is remembered only until the cycle it belongs to finishes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "updates/UpdateCheckAnswer.h"

namespace tamberlyne::updates {
namespace {

// Records the calls that reach the wrapped delegate, in order.
struct RecordingDelegate final : UpdaterDelegate {
  // One entry per call, in arrival order, with errors and versions folded into the entry text.
  std::vector<std::string> calls;
  void updateCycleFinished(const std::optional<UpdaterError>& error) override {
    calls.push_back(error ? "finished: " + error->localizedDescription : "finished");
  }
  void foundValidUpdate(const std::string& v) override { calls.push_back("found " + v); }
  void foundNoUpdate() override { calls.push_back("none"); }
  void finishedLoadingFeed() override { calls.push_back("loaded"); }
  void willDownloadUpdate(const std::string& v) override { calls.push_back("will download " + v); }
  void failedToDownloadUpdate(const std::string& v, const UpdaterError& e) override {
    calls.push_back("download failed " + v + ": " + e.localizedDescription);
  }
  void checkCouldNotStart(const UpdaterError& e) override { calls.push_back("not started: " + e.localizedDescription); }
};

TEST(UpdateCheckAnswerTest, EveryCycleAndEveryCheckThatCouldNotStartEndInOneAnswerAndEveryEventReachesTheDelegate) {
  const UpdaterError unreachable{"Updater", 1, "The update feed could not be reached: Connection refused"};
  struct Case {
    const char* name;
    std::function<void(UpdaterDelegate&)> cycle;
    UpdateCheckAnswer answer;
  };
  // Each case is a call sequence and the single answer it must produce: no update, a found
  // release, a cycle ending in an error, and a check refused before it began.
  const std::vector<Case> cases{
      {"up to date", [](UpdaterDelegate& d) { d.finishedLoadingFeed(); d.foundNoUpdate(); d.updateCycleFinished({}); },
       {UpdateCheckAnswer::Kind::upToDate, "Tamberlyne is up to date", "You're running version 3.8.1 (381)."}},
      {"found", [](UpdaterDelegate& d) { d.finishedLoadingFeed(); d.foundValidUpdate("9.0.0"); d.updateCycleFinished({}); },
       {UpdateCheckAnswer::Kind::found, "Tamberlyne 9.0.0 is available",
        "Its download page opens in your web browser. You're running version 3.8.1."}},
      {"failed", [&](UpdaterDelegate& d) { d.updateCycleFinished(unreachable); },
       {UpdateCheckAnswer::Kind::failed, "Checking for updates failed",
        "The update feed could not be reached: Connection refused"}},
      {"not started", [](UpdaterDelegate& d) { d.checkCouldNotStart({"Updater", 5, "No update feed is configured."}); },
       {UpdateCheckAnswer::Kind::failed, "Checking for updates failed", "No update feed is configured."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDelegate inner;
    RecordingDelegate direct;
    // Both delegates are built fresh for each case, so no state crosses cases.
    UpdateCheckAnswerDelegate answering(inner, RunningVersion{"3.8.1", 381});
    std::vector<UpdateCheckAnswer> shown;
    answering.setShow([&](const UpdateCheckAnswer& a) { shown.push_back(a); });
    // Running the same sequence through the wrapper and directly lets the next check show that
    // every call is forwarded unchanged and in order.
    c.cycle(answering);
    c.cycle(direct);
    EXPECT_EQ(inner.calls, direct.calls);
    // Exactly one answer per case, including the check that never started.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.answer);
  }
}

TEST(UpdateCheckAnswerTest, AFoundReleaseDoesNotCarryOverToTheNextCycle) {
  RecordingDelegate inner;
  UpdateCheckAnswerDelegate answering(inner, RunningVersion{"3.8.1", 381});
  std::vector<UpdateCheckAnswer::Kind> shown;
  answering.setShow([&](const UpdateCheckAnswer& a) { shown.push_back(a.kind); });
  answering.foundValidUpdate("9.0.0");
  // This cycle ends without error after a found release, so it answers found.
  answering.updateCycleFinished({});
  // An error outweighs the release found in the earlier cycle, so the answer is failed.
  answering.updateCycleFinished(UpdaterError{"Updater", 2, "The update feed answered with HTTP status 500."});
  // With nothing found since the last cycle ended, a clean finish reads as up to date.
  answering.updateCycleFinished({});
  EXPECT_EQ(shown, (std::vector<UpdateCheckAnswer::Kind>{UpdateCheckAnswer::Kind::found,
                                                          UpdateCheckAnswer::Kind::failed,
                                                          UpdateCheckAnswer::Kind::upToDate}));
}

}  // namespace
}  // namespace tamberlyne::updates
