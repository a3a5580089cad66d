#pragma once

namespace tamberlyne::design {

// The outline of a button or field: a rounded rectangle of a fixed radius, or a capsule (fully rounded ends).
struct CornerRadius {
  enum class Kind { fixed, capsule };
  Kind kind = Kind::fixed;
  double radius = 0;  // for `fixed`

  static constexpr CornerRadius fixed(double r) { return {Kind::fixed, r}; }
  static constexpr CornerRadius capsule() { return {Kind::capsule, 0}; }
  // The corner radius in a box `height` high: half the height for a capsule.
  constexpr double radiusFor(double height) const { return kind == Kind::capsule ? height / 2 : radius; }

  bool operator==(const CornerRadius&) const = default;
};

}  // namespace tamberlyne::design
