#pragma once
#include "updates/UpdaterDelegate.h"

namespace tamberlyne::updates {

// Leaves the trace of every updater event: a log line, a breadcrumb or a non-fatal report, and analytics. A check
// that could not start leaves only a log line: there was no cycle to count or to report as failed.
class AppUpdaterDelegate final : public UpdaterDelegate {
 public:
  void updateCycleFinished(const std::optional<UpdaterError>& error) override;
  void foundValidUpdate(const std::string& displayVersion) override;
  void foundNoUpdate() override;
  void finishedLoadingFeed() override;
  void willDownloadUpdate(const std::string& displayVersion) override;
  void failedToDownloadUpdate(const std::string& displayVersion, const UpdaterError& error) override;
  void checkCouldNotStart(const UpdaterError& reason) override;
};

}  // namespace tamberlyne::updates
