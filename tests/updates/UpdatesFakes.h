/*
 * Test doubles for the update coordinator's two collaborators: a config source that returns
 * whatever targets, switch and address a test assigns, and an updater that reports whether it can
 * check and counts check requests.
 */
#pragma once
#include "updates/UpdateConfigSource.h"
#include "updates/Updater.h"

namespace tamberlyne::updates {

class FakeUpdateConfigSource final : public UpdateConfigSource {
 public:
  UpdateTargets updateTargets() override {
    // Counts reads, so a test can tell whether and how often the targets were consulted.
    ++targetReads;
    return targets;
  }
  bool forceUpdateEnabled() override { return force; }
  std::optional<std::string> manualDownloadURL() override { return downloadURL; }

  UpdateTargets targets;
  bool force = false;
  std::optional<std::string> downloadURL;
  int targetReads = 0;
};

class FakeUpdater final : public Updater {
 public:
  core::Published<bool>& canCheckForUpdates() override { return canCheck; }
  void checkForUpdates() override { ++checks; }
  // Starts able to check.
  core::Published<bool> canCheck{true};
  int checks = 0;
};

}  // namespace tamberlyne::updates
