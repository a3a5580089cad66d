/*
 * Converts More menu cases to and from their case names through one table, so both directions stay
 * in step; an unknown name gives none.
 */
#include "chrome/BrowserMoreMenuItem.h"

#include "chrome/EnumNames.h"

namespace tamberlyne::chrome {
namespace {

constexpr EnumNameTable<BrowserMoreMenuItem, 2> kNames{{
    {BrowserMoreMenuItem::contactUs, "contactUs"},
    {BrowserMoreMenuItem::twitter, "twitter"},
}};

}  // namespace

std::string_view toString(BrowserMoreMenuItem item) { return nameOf(kNames, item); }

std::optional<BrowserMoreMenuItem> browserMoreMenuItemFromString(std::string_view name) {
  return valueNamed(kNames, name);
}

}  // namespace tamberlyne::chrome
