/*
 * Computes the pill toggle's colours, opacity and knob side from its value and disabled flag.
 */
#include "design/PillToggleLook.h"

#include "design/AssetCatalog.h"

namespace tamberlyne::design {

PillToggleLook PillToggleLook::make(bool isOn, bool isDisabled, Color outerCircleColor) {
  PillToggleLook look;
  // When disabled, the value is ignored: the track is the faint outer-circle tint whether on or
  // off.
  if (isDisabled) {
    look.track = outerCircleColor.withOpacity(0.1);
  } else {
    look.track = isOn ? AssetCatalog::named(AssetCatalog::kPrimaryBlue) : outerCircleColor.withOpacity(0.2);
  }
  look.outline = Color::black().withOpacity(isDisabled ? 0.09 : 0.06);
  look.knob = isDisabled ? Color::white().withOpacity(0.7) : Color::white();
  look.knobShadow = Color::black().withOpacity(isDisabled ? 0.06 : 0.12);
  // Halving the whole control's opacity dims it on top of the already faded disabled colours.
  look.opacity = isDisabled ? 0.5 : 1.0;
  look.knobAtTrailingEnd = isOn;
  return look;
}

}  // namespace tamberlyne::design
