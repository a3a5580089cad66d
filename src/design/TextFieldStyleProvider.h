#pragma once
#include "design/AppTheme.h"
#include "design/AppTypography.h"
#include "design/TamberlyneTextFieldStyle.h"

namespace tamberlyne::design {

// Builds the style of a field kind from the typography and the palette in force.
class TextFieldStyleProvider {
 public:
  virtual ~TextFieldStyleProvider() = default;
  virtual TamberlyneTextFieldStyle style(TamberlyneTextFieldType type, const AppTypography& typography,
                                         const AppTheme& theme) const = 0;
};

}  // namespace tamberlyne::design
