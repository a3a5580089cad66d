#pragma once
#include <functional>
#include <optional>
#include <string>

#include "updates/RunningVersion.h"
#include "updates/UpdaterDelegate.h"

namespace tamberlyne::updates {

// What a finished check tells the user who started it.
struct UpdateCheckAnswer {
  enum class Kind { upToDate, found, failed };
  Kind kind = Kind::upToDate;
  std::string title;
  std::string detail;
  bool operator==(const UpdateCheckAnswer&) const = default;
};

// Passes every updater event on to the delegate it wraps and, when a check's cycle ends, hands the user its answer:
// the release found, "Tamberlyne is up to date" with the running version, or the failure in plain words. Every
// check this program runs is one the user started ("Check for Updates…" or the forced-update overlay's "Update
// Now"), so every cycle is answered, and so is a check that could not start. Main thread only.
class UpdateCheckAnswerDelegate final : public UpdaterDelegate {
 public:
  using Show = std::function<void(const UpdateCheckAnswer&)>;

  UpdateCheckAnswerDelegate(UpdaterDelegate& inner, RunningVersion running = RunningVersion::current());
  void setShow(Show show) { show_ = std::move(show); }

  void updateCycleFinished(const std::optional<UpdaterError>& error) override;
  void foundValidUpdate(const std::string& displayVersion) override;
  void foundNoUpdate() override;
  void finishedLoadingFeed() override;
  void willDownloadUpdate(const std::string& displayVersion) override;
  void failedToDownloadUpdate(const std::string& displayVersion, const UpdaterError& error) override;
  // Answers as a failed check does, in the words of `reason`.
  void checkCouldNotStart(const UpdaterError& reason) override;

 private:
  UpdaterDelegate& inner_;
  RunningVersion running_;
  Show show_;
  std::optional<std::string> found_;  // in the cycle under way
};

}  // namespace tamberlyne::updates
