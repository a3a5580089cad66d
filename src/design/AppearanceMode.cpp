/*
 * Converts appearance modes to and from their stored text; parsing compares the input with the
 * text of each mode, so any other string gives none.
 */
#include "design/AppearanceMode.h"

namespace tamberlyne::design {

std::string_view toString(AppearanceMode mode) {
  switch (mode) {
    case AppearanceMode::light: return "light";
    case AppearanceMode::dark: return "dark";
    case AppearanceMode::system: break;
  }
  return "system";
}

std::optional<AppearanceMode> appearanceModeFromString(std::string_view text) {
  for (const auto mode : kAllAppearanceModes) {
    if (toString(mode) == text) return mode;
  }
  return std::nullopt;
}

}  // namespace tamberlyne::design
