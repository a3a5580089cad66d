#pragma once
#include <memory>

#include "design/AppTypography.h"
#include "design/TextFieldStyleProvider.h"

namespace tamberlyne::design {

// The bundle every view takes its typography and field styles from. The view-configuration and button-style
// providers of the original bundle are left out: nothing reads them (buttons resolve their look through
// TamberlyneButtonStyle).
struct DesignSystem {
  std::shared_ptr<const AppTypography> typography;
  std::shared_ptr<const TextFieldStyleProvider> textFieldStyle;

  // A newly built standard bundle: TextTypography and ThemeTextFieldStyleProvider.
  static DesignSystem standard();
};

// The bundle of a view outside any themed root: the standard bundle, built once on first use.
const DesignSystem& defaultDesignSystem();

}  // namespace tamberlyne::design
