#pragma once
#include <cstdint>

namespace tamberlyne::design {

// The nine system font weights.
enum class TypographyWeight : std::uint8_t { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The CSS font-weight of a weight: 100 for ultraLight up to 900 for black.
constexpr int cssFontWeight(TypographyWeight weight) { return (static_cast<int>(weight) + 1) * 100; }

// A type style: the system font at `size` points with `weight`, default design.
struct Typography {
  double size = 0;
  TypographyWeight weight = TypographyWeight::regular;
  bool operator==(const Typography&) const = default;
};

// The type tokens.
namespace type {
inline constexpr Typography Title1{26, TypographyWeight::regular};
inline constexpr Typography TextBody1{16, TypographyWeight::regular};
inline constexpr Typography TextBody2{12, TypographyWeight::regular};
inline constexpr Typography Button1{16, TypographyWeight::medium};
inline constexpr Typography LauncherField{16, TypographyWeight::light};
inline constexpr Typography Heading1{12, TypographyWeight::semibold};
inline constexpr Typography Heading4{15, TypographyWeight::semibold};
inline constexpr Typography TextCaption{11, TypographyWeight::regular};
}  // namespace type

}  // namespace tamberlyne::design
