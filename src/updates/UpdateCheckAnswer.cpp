/*
 * Wraps an updater delegate so that each finished cycle, and each check that could not start,
 * produces an answer for the user. Every event reaches the wrapped delegate. found_ carries a
 * reported release from foundValidUpdate to the cycle's end.
 */
#include "updates/UpdateCheckAnswer.h"

namespace tamberlyne::updates {
namespace {

UpdateCheckAnswer failedAnswer(const UpdaterError& error) {
  return {UpdateCheckAnswer::Kind::failed, "Checking for updates failed", error.localizedDescription};
}

}  // namespace

UpdateCheckAnswerDelegate::UpdateCheckAnswerDelegate(UpdaterDelegate& inner, RunningVersion running)
    : inner_(inner), running_(std::move(running)) {}

void UpdateCheckAnswerDelegate::updateCycleFinished(const std::optional<UpdaterError>& error) {
  // The wrapped delegate hears the cycle's end before the answer is built and shown.
  inner_.updateCycleFinished(error);
  UpdateCheckAnswer answer;
  // An error wins over a release found earlier in the same cycle; with neither, the answer is up
  // to date, e.g. "You're running version 3.7.2 (41)."
  if (error) {
    answer = failedAnswer(*error);
  } else if (found_) {
    answer = {UpdateCheckAnswer::Kind::found, "Tamberlyne " + *found_ + " is available",
              "Its download page opens in your web browser. You're running version " + running_.marketing + "."};
  } else {
    answer = {UpdateCheckAnswer::Kind::upToDate, "Tamberlyne is up to date",
              "You're running version " + running_.marketing + " (" + std::to_string(running_.build) + ")."};
  }
  // Cleared here so the next cycle starts with no release remembered.
  found_.reset();
  if (show_) show_(answer);
}

void UpdateCheckAnswerDelegate::foundValidUpdate(const std::string& displayVersion) {
  found_ = displayVersion;
  inner_.foundValidUpdate(displayVersion);
}

void UpdateCheckAnswerDelegate::foundNoUpdate() {
  // A later no-update report in the same cycle erases an earlier found release.
  found_.reset();
  inner_.foundNoUpdate();
}

void UpdateCheckAnswerDelegate::finishedLoadingFeed() { inner_.finishedLoadingFeed(); }

void UpdateCheckAnswerDelegate::willDownloadUpdate(const std::string& displayVersion) {
  inner_.willDownloadUpdate(displayVersion);
}

void UpdateCheckAnswerDelegate::failedToDownloadUpdate(const std::string& displayVersion, const UpdaterError& error) {
  inner_.failedToDownloadUpdate(displayVersion, error);
}

void UpdateCheckAnswerDelegate::checkCouldNotStart(const UpdaterError& reason) {
  inner_.checkCouldNotStart(reason);
  // Shown straight away, since no cycle ran and updateCycleFinished will not come.
  if (show_) show_(failedAnswer(reason));
}

}  // namespace tamberlyne::updates
