/*
 * Resolves each of the three large-button kinds into per-state colours, border width, corner shape
 * and font, then picks one state's colours from such a set. resolvedStyle builds the Values from
 * the palette and the catalogue's primary blue. look chooses the disabled, pressed or normal
 * colours from those Values. The style sheet writer calls both functions for every kind when it
 * emits its button rules.
 */
#include "design/TamberlyneButtonStyle.h"

#include "design/AssetCatalog.h"

namespace tamberlyne::design {

TamberlyneButtonStyle::Values TamberlyneButtonStyle::resolvedStyle(ButtonType type, const AppTheme& theme,
                                                                   const AppTypography& typography) {
  // Every kind uses the typography's button font.
  const Typography font = typography.button();
  switch (type) {
    case ButtonType::primaryLarge: {
      // Primary ignores the palette: the catalogue blue with white text looks the same in light
      // and dark. Its disabled and pressed states both fade to 85% opacity.
      const Color blue = AssetCatalog::named(AssetCatalog::kPrimaryBlue);
      // contentInsets is never named in these initialisers, so it stays 0 for every kind.
      return {.backgroundColor = blue,
              .backgroundDisabledColor = blue.withOpacity(0.85),
              .backgroundHighlightedColor = blue.withOpacity(0.85),
              .titleColor = Color::white(),
              .titleDisabledColor = Color::white().withOpacity(0.85),
              .titleHighlightedColor = Color::white().withOpacity(0.85),
              .borderColor = Color::clear(),
              .borderDisabledColor = Color::clear(),
              .borderHighlightedColor = Color::clear(),
              .borderWidth = 0,
              .cornerRadius = CornerRadius::capsule(),
              .font = font};
    }
    case ButtonType::secondaryLarge: {
      // Secondary follows the palette's control fill, stroke and primary text. When disabled, the
      // fill fades to 60%, the border to 40% and the title to 50%. When pressed, only the fill
      // fades.
      const Color fill = theme.surfaceControl();
      const Color stroke = theme.strokeControl();
      return {.backgroundColor = fill,
              .backgroundDisabledColor = fill.withOpacity(0.6),
              .backgroundHighlightedColor = fill.withOpacity(0.85),
              .titleColor = theme.textPrimary(),
              .titleDisabledColor = theme.textPrimary().withOpacity(0.5),
              .titleHighlightedColor = theme.textPrimary(),
              .borderColor = stroke,
              .borderDisabledColor = stroke.withOpacity(0.4),
              .borderHighlightedColor = stroke,
              .borderWidth = 1,
              .cornerRadius = CornerRadius::capsule(),
              .font = font};
    }
    // Destructive breaks to the code after the switch. That code also receives any value outside
    // the enum, so the function always returns.
    case ButtonType::destructivePrimaryLarge: break;
  }
  // Transparent forms of the palette colours keep their RGB channels while drawing nothing; only
  // the danger-coloured title shows.
  const Color noFill = theme.surfaceControl().withOpacity(0);
  const Color noBorder = theme.strokeControl().withOpacity(0);
  return {.backgroundColor = noFill,
          .backgroundDisabledColor = noFill,
          .backgroundHighlightedColor = noFill,
          .titleColor = theme.danger(),
          .titleDisabledColor = theme.danger().withOpacity(0.5),
          .titleHighlightedColor = theme.danger(),
          .borderColor = noBorder,
          .borderDisabledColor = noBorder,
          .borderHighlightedColor = noBorder,
          .borderWidth = 0,
          .cornerRadius = CornerRadius::fixed(0),
          .font = font};
}

TamberlyneButtonStyle::Look TamberlyneButtonStyle::look(const Values& v, bool isDisabled, bool isPressed) {
  // Checked before pressed. Example: a disabled primary button has a blue fill at 0.85 alpha
  // inside a button drawn at 0.6 opacity, so about 0.51 of the blue shows.
  if (isDisabled) return {v.backgroundDisabledColor, v.titleDisabledColor, v.borderDisabledColor, 0.6};
  if (isPressed) return {v.backgroundHighlightedColor, v.titleHighlightedColor, v.borderHighlightedColor, 1};
  return {v.backgroundColor, v.titleColor, v.borderColor, 1};
}

// Returns the enumerator's own spelling. The return after the switch gives the last name, also for
// out-of-range values.
std::string_view toString(TamberlyneButtonStyle::ButtonType type) {
  switch (type) {
    case TamberlyneButtonStyle::ButtonType::primaryLarge: return "primaryLarge";
    case TamberlyneButtonStyle::ButtonType::secondaryLarge: return "secondaryLarge";
    case TamberlyneButtonStyle::ButtonType::destructivePrimaryLarge: break;
  }
  return "destructivePrimaryLarge";
}

}  // namespace tamberlyne::design
