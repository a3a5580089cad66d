#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Published.h"
#include "updates/Updater.h"
#include "updates/UpdaterDelegate.h"

namespace tamberlyne::updates {

// The process-wide forced-update state. Once raised it stays up for the run; the launcher and browser windows show
// the forced-update overlay instead of their content while `isBlocking` is true. Main thread only.
class ForceUpdateGate final {
 public:
  using URLOpener = std::function<void(const std::string& url)>;
  using CheckFailureReporter = std::function<void(const UpdaterError& error)>;

  // `isBlocking` is written last, so observers of it find the other fields filled in.
  core::Published<bool> isBlocking{false};
  core::Published<std::string> currentMarketing;
  core::Published<std::int64_t> currentBuild{0};
  core::Published<std::string> requiredMarketing;
  core::Published<std::int64_t> requiredBuild{0};
  core::Published<std::optional<std::string>> manualDownloadURL;
  // Held weakly: the application owns the updater. "Update Now" asks it to check.
  std::weak_ptr<Updater> updaterController;

  // The one instance, made on first use; tests may install their own.
  static ForceUpdateGate& shared();
  static void setSharedForTesting(ForceUpdateGate* gate);

  // How addresses open outside the program (the desktop's default browser); set by the GTK layer at start-up.
  void setURLOpener(URLOpener opener) { opener_ = std::move(opener); }
  // Opens `manualDownloadURL` when it is set and is an http or https address; otherwise nothing.
  void openManualDownload();

  // Where a check the user asked for ends when the updater is gone: the answer of a failed check. Set by the
  // GTK layer at start-up, together with the updater.
  void setCheckFailureReporter(CheckFailureReporter reporter) { checkFailureReporter_ = std::move(reporter); }
  // "Update Now" without an updater: tells the user the check failed, and why.
  void reportUpdaterGone();

 private:
  URLOpener opener_;
  CheckFailureReporter checkFailureReporter_;
};

}  // namespace tamberlyne::updates
