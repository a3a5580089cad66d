#pragma once
#include "design/StoredTheme.h"

namespace tamberlyne::design {

// The dark palette: blue-grey surfaces, near-white text, faint white strokes.
class TamberlyneDarkTheme final : public StoredTheme {
 public:
  TamberlyneDarkTheme();
};

}  // namespace tamberlyne::design
