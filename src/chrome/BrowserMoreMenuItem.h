#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace tamberlyne::chrome {

// The destinations of the "More" menu; also identifies its rows.
enum class BrowserMoreMenuItem { contactUs, twitter };

inline constexpr std::array<BrowserMoreMenuItem, 2> kAllBrowserMoreMenuItems{BrowserMoreMenuItem::contactUs,
                                                                             BrowserMoreMenuItem::twitter};

std::string_view toString(BrowserMoreMenuItem item);
std::optional<BrowserMoreMenuItem> browserMoreMenuItemFromString(std::string_view name);

}  // namespace tamberlyne::chrome
