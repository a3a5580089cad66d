#pragma once
#include "design/StoredTheme.h"

namespace tamberlyne::design {

// The light palette: pale surfaces, near-black text.
class TamberlyneLightTheme final : public StoredTheme {
 public:
  TamberlyneLightTheme();
};

}  // namespace tamberlyne::design
