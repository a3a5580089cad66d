#pragma once
#include "design/AppTheme.h"
#include "design/Color.h"

namespace tamberlyne::design {

// The toolbar icon tile's colours at rest and under the pointer. It never looks disabled.
struct IconTileLook {
  static constexpr double kSize = 28;
  static constexpr double kCornerRadius = 8;
  static constexpr double kSymbolSize = 14;
  static constexpr int kHoverMilliseconds = 120;

  Color symbol;
  Color fill;
  Color outline;

  static IconTileLook make(const AppTheme& theme, bool isHovering);
  bool operator==(const IconTileLook&) const = default;
};

}  // namespace tamberlyne::design
