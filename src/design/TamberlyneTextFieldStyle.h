#pragma once
#include "design/Color.h"
#include "design/CornerRadius.h"
#include "design/Typography.h"

namespace tamberlyne::design {

// The kinds of single-line field.
enum class TamberlyneTextFieldType { launcherAddress, browserAddress };

// Measures and colours of a field row. The highlighted fill and text exist for completeness; no field state uses them.
struct TamberlyneTextFieldStyle {
  double height = 0;
  CornerRadius cornerRadius;
  Typography font;
  Color backgroundColor, backgroundDisabledColor, backgroundHighlightedColor;
  Color textColor, textDisabledColor, textHighlightedColor;
  Color placeholderColor;
  Color borderColor, borderDisabledColor, borderHighlightedColor;
  double borderWidth = 0;
  double contentInsets = 0;  // the same on all four edges

  // The outline colour for a state: disabled wins over focus.
  Color borderFor(bool isEnabled, bool isFocused) const {
    if (!isEnabled) return borderDisabledColor;
    return isFocused ? borderHighlightedColor : borderColor;
  }

  bool operator==(const TamberlyneTextFieldStyle&) const = default;
};

}  // namespace tamberlyne::design
