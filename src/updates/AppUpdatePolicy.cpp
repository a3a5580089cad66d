/*
 * Decides whether the running copy must, may or need not update. evaluate reads the force flag and
 * the targets from the source and logs them. It then compares the running version with both the
 * minimum and the latest through isBelow. decide turns those two results and two flags into one
 * UpdateDecision. Versions are compared as three numbers taken from parseMarketingVersion.
 */
#include "updates/AppUpdatePolicy.h"

#include <array>
#include <string>

#include "core/Bundle.h"
#include "core/Logger.h"
#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::updates {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

MarketingVersion AppUpdatePolicy::parseMarketingVersion(std::string_view text) {
  // Pieces that never appear stay 0, so "3.8" parses as {3, 8, 0}.
  std::array<std::int64_t, 3> parts{0, 0, 0};
  std::size_t found = 0;
  std::size_t start = 0;
  // Walks the pieces lazily: an absurdly long text costs one pass and only three pieces are ever read.
  while (found < parts.size() && start <= text.size()) {
    auto dot = text.find('.', start);
    auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // found advances only for non-empty pieces, so empty pieces do not take a slot.
    if (!piece.empty()) parts[found++] = core::parseBuildNumber(std::string(piece));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

std::strong_ordering AppUpdatePolicy::compareMarketingVersions(std::string_view a, std::string_view b) {
  // The defaulted comparison orders major, then minor, then patch as numbers, so "3.10.0" is above
  // "3.9.9".
  return parseMarketingVersion(a) <=> parseMarketingVersion(b);
}

bool AppUpdatePolicy::isBelow(const RunningVersion& running, std::string_view targetVersion,
                              std::int64_t targetBuild) {
  auto order = compareMarketingVersions(running.marketing, targetVersion);
  if (order == std::strong_ordering::less) return true;
  // Running 3.8.0 build 5 against target 3.8.0 build 7 is below. Against 3.7.9 build 99 it is not
  // below, because the versions already differ.
  return order == std::strong_ordering::equal && running.build < targetBuild;
}

UpdateDecision AppUpdatePolicy::decide(bool belowMinimum, bool belowLatest, bool forceUpdateEnabled,
                                       bool optionalUpdateEnabled) {
  // The minimum is checked first, so it outranks both flags. Not being below latest gives none
  // even when force or optional is on. Force wins over optional.
  if (belowMinimum) return UpdateDecision::belowMinimum;
  if (!belowLatest) return UpdateDecision::none;
  if (forceUpdateEnabled) return UpdateDecision::forceLatest;
  return optionalUpdateEnabled ? UpdateDecision::optionalUpdate : UpdateDecision::none;
}

UpdateDecision AppUpdatePolicy::evaluate(UpdateConfigSource& source, const RunningVersion& running) {
  // The force flag is read separately from the update targets and only affects the latest
  // comparison.
  const bool force = source.forceUpdateEnabled();
  const auto targets = source.updateTargets();

  TB_LOG_INFO("[AppUpdatePolicy] local marketing=" + running.marketing + " build=" + std::to_string(running.build));
  TB_LOG_INFO("[AppUpdatePolicy] RC minimum marketing=" + targets.minimumSupportedVersion +
              " build=" + std::to_string(targets.minimumSupportedBuildVersion));
  TB_LOG_INFO("[AppUpdatePolicy] RC latest marketing=" + targets.latestVersion +
              " build=" + std::to_string(targets.latestBuildVersion));
  TB_LOG_INFO(std::string("[AppUpdatePolicy] RC force_update_enabled=") + boolText(force) +
              " optional_update_enabled=" + boolText(targets.optionalUpdateEnabled));

  const bool belowMinimum = isBelow(running, targets.minimumSupportedVersion, targets.minimumSupportedBuildVersion);
  const bool belowLatest = isBelow(running, targets.latestVersion, targets.latestBuildVersion);
  TB_LOG_INFO(std::string("[AppUpdatePolicy] belowMinimum=") + boolText(belowMinimum) +
              " belowLatest=" + boolText(belowLatest));
  return decide(belowMinimum, belowLatest, force, targets.optionalUpdateEnabled);
}

UpdateDecision AppUpdatePolicy::evaluate(core::RemoteConfigManager& manager) {
  RemoteConfigUpdateSource source(manager);
  // Wraps the manager in a temporary source and compares against RunningVersion::current() by
  // default.
  return evaluate(source);
}

}  // namespace tamberlyne::updates
