/*
 * Returns the three fixed stops of the branded background gradient, dark or light, in the order
 * they are drawn.
 */
#include "design/WindowGradient.h"

namespace tamberlyne::design {

WindowGradient windowBackgroundGradient(bool dark) {
  if (dark) {
    return {{Color::srgb(0.055, 0.063, 0.078), Color::srgb(0.067, 0.075, 0.082), Color::srgb(0.086, 0.102, 0.125)}};
  }
  return {{Color::srgb(0.92, 0.96, 1.0), Color::srgb(0.84, 0.92, 1.0), Color::srgb(0.76, 0.88, 1.0)}};
}

}  // namespace tamberlyne::design
