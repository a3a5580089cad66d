#pragma once
#include <algorithm>

namespace tamberlyne::design {

// The ease-in-out curve of the program's timed fades: `t` is the share of the duration gone (clamped to 0...1), the
// result the share of the way done, starting and ending slowly (quadratic, symmetric about the middle).
inline double easeInOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
}

}  // namespace tamberlyne::design
