#pragma once
#include <optional>
#include <string>

#include "launcher/LauncherTabPreset.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::launcher {

// The launcher form's state; the launcher view model keeps its fields consistent.
struct LauncherSettings {
  std::string address;  // as typed, never trimmed here
  LauncherTabPreset numberOfTabs = LauncherTabPreset::one;
  bool isVPNEnabled = false;
  bool isPremiumProxyEnabled = false;
  std::optional<proxy::VPNType> selectedVPN;
  std::optional<proxy::RegionType> selectedRegion;
};

}  // namespace tamberlyne::launcher
