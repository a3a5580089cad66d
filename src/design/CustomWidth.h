#pragma once

namespace tamberlyne::design {

// How wide a button is: exactly `width` points, its content plus `padding` on both sides, or the whole offered width.
struct CustomWidth {
  enum class Kind { fixed, padded, full };
  Kind kind = Kind::full;
  double value = 0;  // width for `fixed`, padding for `padded`

  static constexpr CustomWidth fixed(int width) { return {Kind::fixed, static_cast<double>(width)}; }
  static constexpr CustomWidth padded(double padding) { return {Kind::padded, padding}; }
  static constexpr CustomWidth full() { return {Kind::full, 0}; }

  bool operator==(const CustomWidth&) const = default;
};

}  // namespace tamberlyne::design
