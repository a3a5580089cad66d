/*
 * Builds the overlay's two version lines from the gate's published values; the required line ends
 * in "+", as in "Required: 3.8.0 (0)+".
 */
#include "updates/ForceUpdateOverlayTexts.h"

namespace tamberlyne::updates {

std::string ForceUpdateOverlayTexts::currentLine(const ForceUpdateGate& gate) {
  return "Current: " + gate.currentMarketing.get() + " (" + std::to_string(gate.currentBuild.get()) + ")";
}

std::string ForceUpdateOverlayTexts::requiredLine(const ForceUpdateGate& gate) {
  return "Required: " + gate.requiredMarketing.get() + " (" + std::to_string(gate.requiredBuild.get()) + ")+";
}

}  // namespace tamberlyne::updates
