/*
 * Builds the standard bundle and hands out one shared instance of it.
 */
#include "design/DesignSystem.h"

#include "design/TextTypography.h"
#include "design/ThemeTextFieldStyleProvider.h"

namespace tamberlyne::design {

DesignSystem DesignSystem::standard() {
  return {std::make_shared<TextTypography>(), std::make_shared<ThemeTextFieldStyleProvider>()};
}

const DesignSystem& defaultDesignSystem() {
  // Built on the first call only; every later call returns this same object.
  static const DesignSystem bundle = DesignSystem::standard();
  return bundle;
}

}  // namespace tamberlyne::design
