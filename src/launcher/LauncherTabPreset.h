#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace tamberlyne::launcher {

// The tab counts a launch may ask for; the raw value is the number of tabs.
enum class LauncherTabPreset : std::int64_t { one = 1, three = 3, five = 5, ten = 10, twenty = 20 };
inline constexpr std::array<LauncherTabPreset, 5> kAllLauncherTabPresets{
    LauncherTabPreset::one, LauncherTabPreset::three, LauncherTabPreset::five, LauncherTabPreset::ten,
    LauncherTabPreset::twenty};

inline std::int64_t tabCount(LauncherTabPreset preset) { return static_cast<std::int64_t>(preset); }
inline std::optional<LauncherTabPreset> launcherTabPresetFromTabCount(std::int64_t count) {
  for (auto preset : kAllLauncherTabPresets) {
    if (tabCount(preset) == count) return preset;
  }
  return std::nullopt;
}

}  // namespace tamberlyne::launcher
