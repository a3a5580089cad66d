/*
 * Parses six-digit hex colours into opaque colours and formats colours as CSS rgba text.
 */
#include "design/Color.h"

#include <cstdio>

namespace tamberlyne::design {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::fromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // An optional leading '#' is dropped; three- or eight-digit forms are rejected.
  if (hex.size() != 6) return std::nullopt;
  double channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = hexDigit(hex[2 * i]);
    const int low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Each digit pair becomes a channel in 0..1: "80" is 128, giving 128/255 ≈ 0.502.
    channels[i] = (high * 16 + low) / 255.0;
  }
  return Color{channels[0], channels[1], channels[2], 1};
}

std::string Color::css() const {
  char text[96];
  // Channels print as percentages with four decimals and alpha as a fraction, so red 1 prints
  // "100.0000%".
  std::snprintf(text, sizeof text, "rgba(%.4f%%,%.4f%%,%.4f%%,%.4f)", red * 100, green * 100, blue * 100, alpha);
  return text;
}

}  // namespace tamberlyne::design
