#pragma once
#include <optional>
#include <string_view>

#include "design/Color.h"

namespace tamberlyne::design {

// The named colours and images that ship with the program. Each colour name reads as its six-digit hex value
// (a leading "_" only keeps the name from starting with a digit); they are the same in light and dark.
class AssetCatalog {
 public:
  static constexpr std::string_view kGrey4C = "_4C4C4C";       // light secondary text
  static constexpr std::string_view kConnectionGreen = "12BF2C";
  static constexpr std::string_view kDangerRed = "E5484D";
  static constexpr std::string_view kPrimaryBlue = "_0088FF";  // primary button fill, pill toggle tint
  static constexpr std::string_view kToggleGrey = "C6C6C6";    // the pill toggle's outer circle colour

  // Image names; the GTK layer resolves them to resource paths.
  static constexpr std::string_view kLogoImage = "ic_logo";
  static constexpr std::string_view kSearchImage = "ic_search";

  // The colour behind a catalogue name; none for a name the catalogue does not hold.
  static std::optional<Color> color(std::string_view name);
  // Same, for names the program itself uses; an unknown name is a programming error and gives opaque black.
  static Color named(std::string_view name);
};

}  // namespace tamberlyne::design
