#include "updates/CheckForUpdatesViewModel.h"

#include "core/MainLoop.h"

namespace tamberlyne::updates {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(std::shared_ptr<Updater> updater) : updater_(std::move(updater)) {
  cancellable_ = updater_->canCheckForUpdates().observe([this](const bool& value) { deliver(value); });
  deliver(updater_->canCheckForUpdates().get());
}

CheckForUpdatesViewModel::~CheckForUpdatesViewModel() {
  *alive_ = false;
}

void CheckForUpdatesViewModel::deliver(bool value) {
  // Values reach the model on the main loop, after the current work, and not at all once it is gone.
  core::mainLoop().post([this, alive = alive_, value] {
    if (*alive) canCheckForUpdates.set(value);
  });
}

void CheckForUpdatesViewModel::checkForUpdates() { updater_->checkForUpdates(); }

}  // namespace tamberlyne::updates
