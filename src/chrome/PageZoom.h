#pragma once
#include <algorithm>

namespace tamberlyne::chrome {

// Page zoom steps of the menu: no rounding, a step that would cross a bound lands on it.
inline constexpr double kZoomStep = 1.1;
inline constexpr double kMaximumZoom = 5.0;
inline constexpr double kMinimumZoom = 0.25;
inline constexpr double kActualSizeZoom = 1.0;

inline double zoomedIn(double current) { return std::min(current * kZoomStep, kMaximumZoom); }
inline double zoomedOut(double current) { return std::max(current / kZoomStep, kMinimumZoom); }

}  // namespace tamberlyne::chrome
