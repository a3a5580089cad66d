/*
 * Computes the shared tab width and the close-button rule from the strip's fixed measures.
 */
#include "chrome/TabStripLayout.h"

#include <algorithm>
#include <cmath>

namespace tamberlyne::chrome {

double TabStripLayout::tabWidth(double stripWidth, std::size_t tabCount) {
  double available = stripWidth - 2 * kHorizontalPadding;
  if (!(available >= 0)) available = 0;  // also catches NaN
  // For a 612-point strip with 3 tabs: (612 − 24) / 3 = 196, inside 120..240.
  const double share = available / static_cast<double>(std::max<std::size_t>(tabCount, 1));
  return std::min(std::max(share, kMinTabWidth), kMaxTabWidth);
}

bool TabPillLayout::showsCloseButton(bool showCloseButton, double width, bool isSelected, bool isHovering) {
  if (!showCloseButton) return false;
  // Below 120 points the button needs both selection and hover.
  if (width < kShowCloseThreshold) return isSelected && isHovering;
  return isSelected || isHovering;
}

}  // namespace tamberlyne::chrome
