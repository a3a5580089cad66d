#pragma once
#include "core/Published.h"

namespace tamberlyne::updates {

// The program's update machinery as the rest of the program sees it: whether a check can start, and starting one.
// Main thread only.
class Updater {
 public:
  virtual ~Updater() = default;
  // False while a check runs or no update feed is configured.
  virtual core::Published<bool>& canCheckForUpdates() = 0;
  // A user-initiated check. While a check runs it does nothing (the running check's end answers); where no update
  // feed is configured the delegate hears at once that the check could not start.
  virtual void checkForUpdates() = 0;
};

}  // namespace tamberlyne::updates
