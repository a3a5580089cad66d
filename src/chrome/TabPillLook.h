#pragma once
#include <optional>

#include "design/AppTheme.h"
#include "design/Color.h"

namespace tamberlyne::chrome {

// How a tab pill looks for its selection and hover state. Gradients run from top to bottom unless said otherwise.
struct TabPillLook {
  design::Color title;
  design::Color background;
  // A sheen over the background: top and bottom colours; none when not drawn.
  std::optional<design::Color> sheenTop;
  std::optional<design::Color> sheenBottom;
  // The outline: a diagonal three-colour gradient on the selected pill, one colour otherwise (all three equal).
  design::Color borderStart;
  design::Color borderMiddle;
  design::Color borderEnd;
  double borderWidth = 0.5;
  bool drawsGlowAndSelectionBar = false;
  // How strongly the glow and the selection bar show: 1 on the selected pill, fading with the selection.
  double glowOpacity = 0;
  design::Color shadow;
  double shadowBlur = 0;
  double shadowOffsetY = 0;
  double bodyScale = 1;
  int zIndex = 0;
  double iconScale = 1;
  double spinnerScale = 1;
  design::Color closeSymbol;
  design::Color closeBackground;
  double closeScale = 1;

  static TabPillLook make(const design::AppTheme& theme, bool isSelected, bool isHovering);
  // The look part way between the four states: `selection` and `hover` run from 0 (not) to 1 (fully), and may
  // overshoot a little as springs do. Colours blend with their opacity (so a fade from clear does not darken);
  // a missing sheen counts as clear. The drawing order is that of the nearest state.
  static TabPillLook blend(const design::AppTheme& theme, double selection, double hover);
  // The selection bar along the bottom edge: leading and trailing colours.
  static design::Color selectionBarStart(const design::AppTheme& theme) { return theme.accent().withOpacity(0.8); }
  static design::Color selectionBarEnd(const design::AppTheme& theme) { return theme.accent().withOpacity(0.6); }

  bool operator==(const TabPillLook&) const = default;
};

}  // namespace tamberlyne::chrome
