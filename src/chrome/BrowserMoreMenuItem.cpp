#include "chrome/BrowserMoreMenuItem.h"

#include <utility>

namespace tamberlyne::chrome {
namespace {

constexpr std::array<std::pair<BrowserMoreMenuItem, std::string_view>, 2> kMoreNames{{
    {BrowserMoreMenuItem::contactUs, "contactUs"},
    {BrowserMoreMenuItem::twitter, "twitter"},
}};

}  // namespace

std::string_view toString(BrowserMoreMenuItem item) {
  for (const auto& [value, name] : kMoreNames) {
    if (value == item) return name;
  }
  return {};
}

std::optional<BrowserMoreMenuItem> browserMoreMenuItemFromString(std::string_view name) {
  for (const auto& [value, text] : kMoreNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace tamberlyne::chrome
