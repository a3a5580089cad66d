#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tamberlyne::design {

// An sRGB colour with straight (not premultiplied) opacity, components 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color srgb(double r, double g, double b) { return {r, g, b, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // "RRGGBB" or "#RRGGBB"; none for anything else.
  static std::optional<Color> fromHex(std::string_view hex);

  // The same colour with its opacity multiplied by `factor`, so a translucent colour gets fainter still.
  constexpr Color withOpacity(double factor) const { return {red, green, blue, alpha * factor}; }

  // CSS text: rgba() with percentages so no component is rounded to 8 bits before GTK renders it.
  std::string css() const;

  bool operator==(const Color&) const = default;
};

}  // namespace tamberlyne::design
