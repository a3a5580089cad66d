#pragma once
#include <string_view>

#include "design/AppTheme.h"
#include "design/AppTypography.h"
#include "design/Color.h"
#include "design/CornerRadius.h"

namespace tamberlyne::design {

// The look of the large text buttons: their style values per kind and the colours of each state.
class TamberlyneButtonStyle {
 public:
  enum class ButtonType { primaryLarge, secondaryLarge, destructivePrimaryLarge };

  // The style values of one kind.
  struct Values {
    Color backgroundColor, backgroundDisabledColor, backgroundHighlightedColor;
    Color titleColor, titleDisabledColor, titleHighlightedColor;
    Color borderColor, borderDisabledColor, borderHighlightedColor;
    double borderWidth = 0;
    double contentInsets = 0;  // the same on all four edges
    CornerRadius cornerRadius;
    Typography font;
    bool operator==(const Values&) const = default;
  };

  // What one state draws: fill, title and border colours and the whole button's opacity.
  struct Look {
    Color background, title, border;
    double opacity = 1;
    bool operator==(const Look&) const = default;
  };

  static Values resolvedStyle(ButtonType type, const AppTheme& theme, const AppTypography& typography);
  // Disabled wins over pressed: the disabled colours and opacity 0.6; pressed uses the highlighted colours.
  static Look look(const Values& values, bool isDisabled, bool isPressed);
};

std::string_view toString(TamberlyneButtonStyle::ButtonType type);

}  // namespace tamberlyne::design
