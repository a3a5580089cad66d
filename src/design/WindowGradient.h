#pragma once
#include <array>

#include "design/Color.h"

namespace tamberlyne::design {

// The branded window background: a linear gradient from the top-leading to the bottom-trailing corner through
// three evenly spaced colours.
struct WindowGradient {
  std::array<Color, 3> stops;
  bool operator==(const WindowGradient&) const = default;
};

WindowGradient windowBackgroundGradient(bool dark);

}  // namespace tamberlyne::design
