#pragma once
#include <memory>

#include "core/Published.h"
#include "core/ScopedConnection.h"
#include "updates/Updater.h"

namespace tamberlyne::updates {

// The "Check for Updates…" menu item's state: disabled until the updater's first value arrives on the main loop,
// then following it both ways.
class CheckForUpdatesViewModel final {
 public:
  explicit CheckForUpdatesViewModel(std::shared_ptr<Updater> updater);
  ~CheckForUpdatesViewModel();
  CheckForUpdatesViewModel(const CheckForUpdatesViewModel&) = delete;
  CheckForUpdatesViewModel& operator=(const CheckForUpdatesViewModel&) = delete;

  core::Published<bool> canCheckForUpdates{false};

  // The menu item's action: a user-initiated check.
  void checkForUpdates();

 private:
  void deliver(bool value);

  std::shared_ptr<Updater> updater_;
  core::ScopedConnection cancellable_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tamberlyne::updates
