#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/KeyValueStoring.h"

namespace tamberlyne::app {

// The remote switches the launch task applies.
struct StartupFeatureFlags {
  bool crashReportingEnabled = true;
  bool analyticsEnabled = true;
  std::string enabledFlagsSummary;
};

// The services start-up drives, as calls, so that the order of its effects can be checked without a display.
struct StartupServices {
  // Looks up the user's account key as stored, when it is a text (the Secret Service on this platform), and gives it
  // to the callback later on the main loop; start-up does not wait for it.
  std::function<void(std::function<void(std::optional<std::string>)>)> lookUpAccountKey;
  // Fetch and activate remote configuration; calls back on the main loop, whatever the outcome.
  std::function<void(std::function<void()>)> fetchRemoteConfig;
  std::function<StartupFeatureFlags()> featureFlags;
  // Evaluates the update policy against the activated configuration and lets the update coordinator act on the
  // decision (it may raise the forced-update gate; it never starts an update check).
  std::function<void()> applyUpdatePolicy;
  // Applies the appearance to all windows and shows the launcher.
  std::function<void()> presentInitialWindow;
};

// The start-up sequence after the process-wide services exist: telemetry set-up, the launch task and the first
// window, each exactly once. Both the launch task and the first window are queued on the main loop, in that order.
// The telemetry identifiers are set when the account key's look-up answers, which may be after the first window.
class AppStartup {
 public:
  explicit AppStartup(StartupServices services) : services_(std::move(services)) {}

  void start();
  // The launch task; `done` runs after the update decision is applied (tests wait on it).
  void runLaunchTasks(std::function<void()> done = {});

 private:
  StartupServices services_;
};

}  // namespace tamberlyne::app
