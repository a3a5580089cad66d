/*
 * Builds the four fixed tab pill looks from the theme and blends between them. blend first mixes
 * the plain and hovered look of each selection state by hover, then mixes those two results by
 * selection, field by field. Colours blend premultiplied by their opacity. An optional sheen
 * counts as clear when only one side has it.
 */
#include "chrome/TabPillLook.h"

#include <algorithm>
#include <cmath>

namespace tamberlyne::chrome {

using design::Color;

namespace {

// Plain linear interpolation; a t outside 0..1 extrapolates, as spring overshoot needs.
double mix(double a, double b, double t) { return a + (b - a) * t; }

// Blends premultiplied, so the colour of a clear end does not bleed into the other.
Color mix(const Color& a, const Color& b, double t) {
  // Alpha is clamped so an overshooting t still gives a valid opacity; at 0 the channels below
  // would divide by zero, hence the early return.
  const double alpha = std::clamp(mix(a.alpha, b.alpha, t), 0.0, 1.0);
  if (alpha <= 0) return Color::clear();
  const auto channel = [&](double x, double y) {
    // Each channel is weighted by its alpha and divided back out: from a colour at alpha 0 to
    // opaque white at t = 0.5 gives alpha 0.5 and channel (0 + 0.5·1)/0.5 = 1, so it stays white
    // instead of greying.
    return std::clamp(mix(x * a.alpha, y * b.alpha, t) / alpha, 0.0, 1.0);
  };
  return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), alpha};
}

std::optional<Color> mix(const std::optional<Color>& a, const std::optional<Color>& b, double t) {
  // The result is empty only when neither side has a sheen, so a sheen present in one state fades
  // to or from clear.
  if (!a && !b) return std::nullopt;
  return mix(a.value_or(Color::clear()), b.value_or(Color::clear()), t);
}

TabPillLook mix(const TabPillLook& a, const TabPillLook& b, double t) {
  // Exact endpoints return the table's looks unchanged, including drawsGlowAndSelectionBar and
  // zIndex, which the mix below derives instead.
  if (t == 0) return a;  // the states themselves, exactly
  if (t == 1) return b;
  TabPillLook m;
  m.title = mix(a.title, b.title, t);
  m.background = mix(a.background, b.background, t);
  m.sheenTop = mix(a.sheenTop, b.sheenTop, t);
  m.sheenBottom = mix(a.sheenBottom, b.sheenBottom, t);
  m.borderStart = mix(a.borderStart, b.borderStart, t);
  m.borderMiddle = mix(a.borderMiddle, b.borderMiddle, t);
  m.borderEnd = mix(a.borderEnd, b.borderEnd, t);
  m.borderWidth = mix(a.borderWidth, b.borderWidth, t);
  m.glowOpacity = std::clamp(mix(a.glowOpacity, b.glowOpacity, t), 0.0, 1.0);
  // The glow stays drawn while any opacity remains, so it fades out instead of vanishing.
  m.drawsGlowAndSelectionBar = m.glowOpacity > 0;
  m.shadow = mix(a.shadow, b.shadow, t);
  // Blur must not go negative when t overshoots.
  m.shadowBlur = std::max(0.0, mix(a.shadowBlur, b.shadowBlur, t));
  m.shadowOffsetY = mix(a.shadowOffsetY, b.shadowOffsetY, t);
  m.bodyScale = mix(a.bodyScale, b.bodyScale, t);
  // Drawing order can't be blended, so it takes the nearer state's.
  m.zIndex = t < 0.5 ? a.zIndex : b.zIndex;
  m.iconScale = mix(a.iconScale, b.iconScale, t);
  m.spinnerScale = mix(a.spinnerScale, b.spinnerScale, t);
  m.closeSymbol = mix(a.closeSymbol, b.closeSymbol, t);
  m.closeBackground = mix(a.closeBackground, b.closeBackground, t);
  m.closeScale = mix(a.closeScale, b.closeScale, t);
  return m;
}

}  // namespace

TabPillLook TabPillLook::blend(const design::AppTheme& theme, double selection, double hover) {
  // Hover is blended within each selection state first: selection 0.5 with hover 1 lands halfway
  // between the hovered unselected and the hovered selected look.
  const TabPillLook notSelected = mix(make(theme, false, false), make(theme, false, true), hover);
  const TabPillLook selected = mix(make(theme, true, false), make(theme, true, true), hover);
  return mix(notSelected, selected, selection);
}

TabPillLook TabPillLook::make(const design::AppTheme& theme, bool isSelected, bool isHovering) {
  TabPillLook look;
  const Color textPrimary = theme.textPrimary();
  // Selected pills keep bodyScale, iconScale and spinnerScale at their default of 1 whether
  // hovered or not; hover only changes their close symbol here and the close button below.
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
    look.glowOpacity = 1;
    look.shadow = theme.accent().withOpacity(0.12);
    look.shadowBlur = 8;
    look.shadowOffsetY = 2;
    look.zIndex = 2;
    look.closeSymbol = textPrimary.withOpacity(isHovering ? 0.9 : 0.7);
  } else {
    look.title = textPrimary.withOpacity(isHovering ? 0.8 : 0.65);
    look.background = theme.surfaceCard().withOpacity(isHovering ? 0.85 : 0.55);
    // Without hover both sheens stay empty, so blending toward hover fades the sheen in from
    // clear.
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
  // The close button's hover shading and scale apply to selected and unselected pills alike.
  look.closeBackground = isHovering ? theme.accent().withOpacity(0.15) : Color::clear();
  look.closeScale = isHovering ? 1.1 : 1;
  return look;
}

}  // namespace tamberlyne::chrome
