#pragma once
#include <string_view>

namespace tamberlyne::design {

// What a window actually shows: light or dark.
enum class ColorScheme { light, dark };

constexpr std::string_view toString(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

}  // namespace tamberlyne::design
