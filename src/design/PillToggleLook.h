#pragma once
#include "design/Color.h"

namespace tamberlyne::design {

// What the pill toggle draws for a value and a disabled flag. The colours come from the caller's outer circle
// colour, the catalogue's primary blue and plain black and white, not from the palette.
struct PillToggleLook {
  static constexpr double kTrackWidth = 56;
  static constexpr double kTrackHeight = 28;
  static constexpr double kKnobInset = 3;        // the knob sits this far inside the track's end
  static constexpr double kKnobDiameter = 22;
  static constexpr double kAnimationSeconds = 0.18;

  Color track;
  Color outline;  // 1-point stroke of the track
  Color knob;
  Color knobShadow;  // blur 2, offset 1 down
  double opacity = 1;
  bool knobAtTrailingEnd = false;

  static PillToggleLook make(bool isOn, bool isDisabled, Color outerCircleColor);
  bool operator==(const PillToggleLook&) const = default;
};

}  // namespace tamberlyne::design
