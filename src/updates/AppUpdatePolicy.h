#pragma once
#include <compare>
#include <cstdint>
#include <string_view>

#include "core/RemoteConfigManager.h"
#include "updates/RunningVersion.h"
#include "updates/UpdateConfigSource.h"
#include "updates/UpdateDecision.h"

namespace tamberlyne::updates {

struct MarketingVersion {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;
  auto operator<=>(const MarketingVersion&) const = default;
};

// Compares the running version with the update configuration. Holds no state.
class AppUpdatePolicy {
 public:
  AppUpdatePolicy() = delete;

  // Split at ".", empty pieces dropped; the first three pieces are read as signed decimal numbers, and a piece that
  // is missing or not such a number (letters, blanks, suffixes, overflow) counts as 0. Later pieces are ignored.
  static MarketingVersion parseMarketingVersion(std::string_view text);
  static std::strong_ordering compareMarketingVersions(std::string_view a, std::string_view b);

  // Below when the version is lower, or the same with a lower build: the build only breaks a tie.
  static bool isBelow(const RunningVersion& running, std::string_view targetVersion, std::int64_t targetBuild);

  static UpdateDecision decide(bool belowMinimum, bool belowLatest, bool forceUpdateEnabled,
                               bool optionalUpdateEnabled);

  // Reads "force_update_enabled" and the update document, logs what it compares and returns the decision.
  static UpdateDecision evaluate(UpdateConfigSource& source, const RunningVersion& running = RunningVersion::current());
  // The same over the shared remote configuration, as the launch task calls it.
  static UpdateDecision evaluate(core::RemoteConfigManager& manager);
};

}  // namespace tamberlyne::updates
