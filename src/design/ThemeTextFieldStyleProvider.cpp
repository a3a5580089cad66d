/*
 * Derives a field's measures and colours from the palette: the launcher field is 42 high with a
 * fixed 14 radius and an accent focus outline, the browser field 34 high and capsule-shaped, with
 * the stroke dimmed to 0.65 and raised to 0.9 on focus.
 */
#include "design/ThemeTextFieldStyleProvider.h"

namespace tamberlyne::design {

TamberlyneTextFieldStyle ThemeTextFieldStyleProvider::style(TamberlyneTextFieldType type,
                                                            const AppTypography& typography,
                                                            const AppTheme& theme) const {
  // Any type but launcherAddress gets the browser values.
  const bool launcher = type == TamberlyneTextFieldType::launcherAddress;
  // Read once because the three outline colours derive from it.
  const Color stroke = theme.strokeControl();
  return {
      .height = launcher ? 42.0 : 34.0,
      .cornerRadius = launcher ? CornerRadius::fixed(14) : CornerRadius::capsule(),
      .font = typography.launcherField(),
      .backgroundColor = theme.surfaceControl(),
      .backgroundDisabledColor = theme.surfaceControl().withOpacity(0.7),
      .backgroundHighlightedColor = theme.surfaceControl(),
      .textColor = theme.textPrimary(),
      .textDisabledColor = theme.textPrimary().withOpacity(0.6),
      .textHighlightedColor = theme.textPrimary(),
      .placeholderColor = theme.textFieldSecondary(),
      .borderColor = launcher ? stroke : stroke.withOpacity(0.65),
      .borderDisabledColor = stroke.withOpacity(launcher ? 0.6 : 0.55),
      .borderHighlightedColor = launcher ? theme.accent().withOpacity(0.35) : stroke.withOpacity(0.9),
      .borderWidth = 1,
      .contentInsets = 0,
  };
}

}  // namespace tamberlyne::design
