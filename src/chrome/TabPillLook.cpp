#include "chrome/TabPillLook.h"

namespace tamberlyne::chrome {

using design::Color;

TabPillLook TabPillLook::make(const design::AppTheme& theme, bool isSelected, bool isHovering) {
  TabPillLook look;
  const Color textPrimary = theme.textPrimary();
  if (isSelected) {
    look.title = textPrimary.withOpacity(0.95);
    look.background = theme.surfaceControl();
    look.sheenTop = theme.surfaceControl().withOpacity(0);
    look.sheenBottom = Color::white().withOpacity(0.04);
    look.borderStart = theme.strokeControl().withOpacity(0.4);
    look.borderMiddle = theme.accent().withOpacity(0.3);
    look.borderEnd = look.borderStart;
    look.borderWidth = 1.5;
    look.drawsGlowAndSelectionBar = true;
    look.shadow = theme.accent().withOpacity(0.12);
    look.shadowBlur = 8;
    look.shadowOffsetY = 2;
    look.zIndex = 2;
    look.closeSymbol = textPrimary.withOpacity(isHovering ? 0.9 : 0.7);
  } else {
    look.title = textPrimary.withOpacity(isHovering ? 0.8 : 0.65);
    look.background = theme.surfaceCard().withOpacity(isHovering ? 0.85 : 0.55);
    if (isHovering) {
      look.sheenTop = Color::white().withOpacity(0.03);
      look.sheenBottom = Color::white().withOpacity(0);
    }
    look.borderStart = theme.strokeControl().withOpacity(isHovering ? 0.35 : 0.25);
    look.borderMiddle = look.borderStart;
    look.borderEnd = look.borderStart;
    look.borderWidth = 0.5;
    look.shadow = Color::black().withOpacity(isHovering ? 0.08 : 0.04);
    look.shadowBlur = isHovering ? 4 : 2;
    look.shadowOffsetY = 1;
    look.bodyScale = isHovering ? 1.02 : 1;
    look.zIndex = isHovering ? 1 : 0;
    look.iconScale = isHovering ? 1.05 : 1;
    look.spinnerScale = 0.9;
    look.closeSymbol = textPrimary.withOpacity(isHovering ? 0.8 : 0.6);
  }
  look.closeBackground = isHovering ? theme.accent().withOpacity(0.15) : Color::clear();
  look.closeScale = isHovering ? 1.1 : 1;
  return look;
}

}  // namespace tamberlyne::chrome
