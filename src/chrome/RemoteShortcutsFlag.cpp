#include "chrome/RemoteShortcutsFlag.h"

namespace tamberlyne::chrome {

RemoteShortcutsFlag::RemoteShortcutsFlag(core::RemoteConfigManager& remoteConfig) : remoteConfig_(remoteConfig) {
  // Every fetch ends by publishing its status or its error.
  statusConnection_ = remoteConfig_.lastFetchStatus.observe([this](const auto&) { fetched_.emit(); });
  errorConnection_ = remoteConfig_.lastFetchError.observe([this](const auto&) { fetched_.emit(); });
}

}  // namespace tamberlyne::chrome
