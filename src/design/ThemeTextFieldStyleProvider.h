#pragma once
#include "design/TextFieldStyleProvider.h"

namespace tamberlyne::design {

// The one text-field style provider. Stateless: every call builds the style afresh from its arguments.
class ThemeTextFieldStyleProvider final : public TextFieldStyleProvider {
 public:
  TamberlyneTextFieldStyle style(TamberlyneTextFieldType type, const AppTypography& typography,
                                 const AppTheme& theme) const override;
};

}  // namespace tamberlyne::design
