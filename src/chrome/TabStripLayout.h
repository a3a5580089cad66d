#pragma once
#include <cstddef>

namespace tamberlyne::chrome {

// The tab strip's fixed measures, in points.
struct TabStripLayout {
  static constexpr double kHorizontalPadding = 12;
  static constexpr double kSpacing = 6;
  static constexpr double kMinTabWidth = 120;
  static constexpr double kMaxTabWidth = 240;
  static constexpr double kStripHeight = 44;
  static constexpr double kAccessoryHeight = 56;

  // Every pill's width for a strip `stripWidth` wide holding `tabCount` tabs: the width less the side padding,
  // shared out (0 tabs count as 1), kept between 120 and 240. The spacing is not subtracted, so an unclamped row is
  // (n - 1) x 6 points wider than the strip and scrolls by that much.
  static double tabWidth(double stripWidth, std::size_t tabCount);
};

// The decisions of one tab pill.
struct TabPillLayout {
  static constexpr double kCompactThreshold = 140;
  static constexpr double kShowCloseThreshold = 120;
  static constexpr double kCornerRadius = 10;
  static constexpr double kHeight = 32;

  // Narrow pills show the close button only while selected and hovered; others while hovered or selected.
  static bool showsCloseButton(bool showCloseButton, double width, bool isSelected, bool isHovering);
  static bool showsTitle(double width) { return width >= kCompactThreshold; }
};

}  // namespace tamberlyne::chrome
