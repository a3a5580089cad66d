/*
 * Resolves catalogue colour names: only the five listed names are parsed, a leading underscore
 * dropped first, so "_0088FF" parses as "0088FF".
 */
#include "design/AssetCatalog.h"

#include <array>

namespace tamberlyne::design {

std::optional<Color> AssetCatalog::color(std::string_view name) {
  static constexpr std::array kNames{kGrey4C, kConnectionGreen, kDangerRed, kPrimaryBlue, kToggleGrey};
  for (const auto known : kNames) {
    if (known == name) return Color::fromHex(name.front() == '_' ? name.substr(1) : name);
  }
  return std::nullopt;
}

Color AssetCatalog::named(std::string_view name) { return color(name).value_or(Color::black()); }

}  // namespace tamberlyne::design
