#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tamberlyne::updates {

struct UpdaterError {
  std::string domain;
  std::int64_t code = 0;
  std::string localizedDescription;
  bool operator==(const UpdaterError&) const = default;
};

// What an updater reports while it works. Called on the main thread.
class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  virtual void updateCycleFinished(const std::optional<UpdaterError>& error) = 0;
  virtual void foundValidUpdate(const std::string& displayVersion) = 0;
  virtual void foundNoUpdate() = 0;
  virtual void finishedLoadingFeed() = 0;
  virtual void willDownloadUpdate(const std::string& displayVersion) = 0;
  virtual void failedToDownloadUpdate(const std::string& displayVersion, const UpdaterError& error) = 0;
  // A check the user asked for could not start (no update feed is configured, or the updater is gone): no cycle
  // ran, so this is no cycle's end.
  virtual void checkCouldNotStart(const UpdaterError& reason) = 0;
};

}  // namespace tamberlyne::updates
