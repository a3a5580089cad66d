#pragma once
#include <string>

#include "updates/ForceUpdateGate.h"

namespace tamberlyne::updates {

// The texts of the forced-update overlay.
struct ForceUpdateOverlayTexts {
  static constexpr const char* kTitle = "Update Required";
  static constexpr const char* kMessage = "You're using an outdated version of Tamberlyne. Please update to continue.";

  // "Current: 3.7.2 (41)"
  static std::string currentLine(const ForceUpdateGate& gate);
  // "Required: 3.8.0 (0)+"
  static std::string requiredLine(const ForceUpdateGate& gate);
  // "Download manually" shows only with a download address.
  static bool showsManualDownload(const ForceUpdateGate& gate) { return gate.manualDownloadURL.get().has_value(); }
};

}  // namespace tamberlyne::updates
