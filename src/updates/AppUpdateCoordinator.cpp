/*
 * Maps the launch-time update decision onto the forced-update gate. shared() returns the instance
 * installed by a test if there is one; otherwise it returns a static built on first use over the
 * shared gate and a RemoteConfigUpdateSource. applyUpdateDecision acts only while the updater weak
 * pointer can be locked. Blocking decisions then call activateForcedUpdateGate, which copies
 * targets and the download address from the source into the gate before raising it.
 */
#include "updates/AppUpdateCoordinator.h"

#include <string>

#include "core/Logger.h"
#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::updates {
namespace {

// Set by setSharedForTesting. Null means shared() falls back to its own static instance.
AppUpdateCoordinator* installedCoordinator = nullptr;

}  // namespace

AppUpdateCoordinator::AppUpdateCoordinator(ForceUpdateGate& gate, UpdateConfigSource& source, RunningVersion running)
    : gate_(gate), source_(source), running_(std::move(running)) {}

AppUpdateCoordinator& AppUpdateCoordinator::shared() {
  if (installedCoordinator) return *installedCoordinator;
  // Declared before the coordinator, so the source is built first and outlives the coordinator
  // that holds a reference to it.
  static RemoteConfigUpdateSource source;
  static AppUpdateCoordinator coordinator(ForceUpdateGate::shared(), source);
  return coordinator;
}

void AppUpdateCoordinator::setSharedForTesting(AppUpdateCoordinator* coordinator) {
  installedCoordinator = coordinator;
}

void AppUpdateCoordinator::applyUpdateDecision(UpdateDecision decision) {
  // The locked pointer is only checked for presence. An unregistered updater means no decision
  // changes the gate.
  auto controller = updaterController.lock();
  if (!controller) {
    TB_LOG_WARNING("AppUpdateCoordinator: updater not registered — skipping checkForUpdates");
    return;
  }
  switch (decision) {
    case UpdateDecision::belowMinimum:
      activateForcedUpdateGate(true, "below minimum — always required");
      break;
    case UpdateDecision::forceLatest:
      activateForcedUpdateGate(false, "below latest with force_update_enabled");
      break;
    // Neither of these raises the gate; an optional update leaves the gate untouched.
    case UpdateDecision::none:
    case UpdateDecision::optionalUpdate:
      break;
  }
}

void AppUpdateCoordinator::activateForcedUpdateGate(bool useMinimum, std::string_view reason) {
  const auto targets = source_.updateTargets();
  // The version and the build always come from the same pair: the minimum pair when useMinimum is
  // true, the latest pair otherwise.
  const auto& requiredVersion = useMinimum ? targets.minimumSupportedVersion : targets.latestVersion;
  const auto requiredBuild = useMinimum ? targets.minimumSupportedBuildVersion : targets.latestBuildVersion;
  TB_LOG_INFO("AppUpdateCoordinator: " + std::string(reason) + " — activating forced update gate");
  auto downloadURL = source_.manualDownloadURL();

  gate_.currentMarketing.set(running_.marketing);
  gate_.currentBuild.set(running_.build);
  gate_.requiredMarketing.set(requiredVersion);
  gate_.requiredBuild.set(requiredBuild);
  gate_.manualDownloadURL.set(std::move(downloadURL));
  // Set after the other fields, so by the time it turns true the versions and the address already
  // hold this decision's values.
  gate_.isBlocking.set(true);
}

}  // namespace tamberlyne::updates
