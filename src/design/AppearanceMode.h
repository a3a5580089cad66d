#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace tamberlyne::design {

// The user's appearance choice; its text form is the raw value stored under "AppearanceMode".
enum class AppearanceMode { system, light, dark };

inline constexpr std::array kAllAppearanceModes{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};

std::string_view toString(AppearanceMode mode);
// Exactly "system", "light" or "dark" (case matters); none for anything else.
std::optional<AppearanceMode> appearanceModeFromString(std::string_view text);

}  // namespace tamberlyne::design
