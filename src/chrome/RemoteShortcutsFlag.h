#pragma once
#include "chrome/ShortcutsFlagSource.h"
#include "core/RemoteConfigManager.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome {

// "shortcutsEnabled" of the remote feature flags (on when the document is absent, blank or unusable).
class RemoteShortcutsFlag final : public ShortcutsFlagSource {
 public:
  explicit RemoteShortcutsFlag(core::RemoteConfigManager& remoteConfig);

  bool shortcutsEnabled() override { return remoteConfig_.featureFlagsConfig().shortcutsEnabled; }
  sigc::signal<void()>& fetched() override { return fetched_; }

 private:
  core::RemoteConfigManager& remoteConfig_;
  sigc::signal<void()> fetched_;
  core::ScopedConnection statusConnection_;
  core::ScopedConnection errorConnection_;
};

}  // namespace tamberlyne::chrome
