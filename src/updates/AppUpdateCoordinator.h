#pragma once
#include <memory>
#include <string_view>

#include "updates/ForceUpdateGate.h"
#include "updates/RunningVersion.h"
#include "updates/UpdateConfigSource.h"
#include "updates/UpdateDecision.h"
#include "updates/Updater.h"

namespace tamberlyne::updates {

// Turns the launch-time update decision into raising the forced-update gate. Starts no update check.
class AppUpdateCoordinator final {
 public:
  AppUpdateCoordinator(ForceUpdateGate& gate, UpdateConfigSource& source,
                       RunningVersion running = RunningVersion::current());

  // The one instance, over the shared gate and the shared remote configuration, made on first use; or the one a
  // test installed.
  static AppUpdateCoordinator& shared();
  static void setSharedForTesting(AppUpdateCoordinator* coordinator);

  // Held weakly, like the gate's: without it no decision raises the gate.
  std::weak_ptr<Updater> updaterController;

  void applyUpdateDecision(UpdateDecision decision);
  // Fills the gate with the running and the required version (the minimum pair or the latest pair) and the manual
  // download address, then raises it. Only for a blocking decision while the updater is registered.
  void activateForcedUpdateGate(bool useMinimum, std::string_view reason);

 private:

  ForceUpdateGate& gate_;
  UpdateConfigSource& source_;
  RunningVersion running_;
};

}  // namespace tamberlyne::updates
