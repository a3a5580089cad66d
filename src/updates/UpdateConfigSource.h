#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tamberlyne::updates {

// The part of the "app_update_config" document that the update decision compares against.
struct UpdateTargets {
  std::string minimumSupportedVersion;
  std::int64_t minimumSupportedBuildVersion = 0;
  std::string latestVersion;
  std::int64_t latestBuildVersion = 0;
  bool optionalUpdateEnabled = false;
  bool operator==(const UpdateTargets&) const = default;
};

// Where the update policy and coordinator read remote configuration; the remote configuration manager in the
// program, a fake in tests.
class UpdateConfigSource {
 public:
  virtual ~UpdateConfigSource() = default;
  // The decoded document, or its built-in fallback; read anew on each call.
  virtual UpdateTargets updateTargets() = 0;
  // The remote Bool "force_update_enabled".
  virtual bool forceUpdateEnabled() = 0;
  // The address "Download manually" opens, or none.
  virtual std::optional<std::string> manualDownloadURL() = 0;
};

}  // namespace tamberlyne::updates
