#include "chrome/BrowserToolbarAction.h"

#include <array>
#include <utility>

namespace tamberlyne::chrome {
namespace {

constexpr std::array<std::pair<BrowserToolbarAction, std::string_view>, 9> kNames{{
    {BrowserToolbarAction::back, "back"},
    {BrowserToolbarAction::forward, "forward"},
    {BrowserToolbarAction::reload, "reload"},
    {BrowserToolbarAction::stop, "stop"},
    {BrowserToolbarAction::newTab, "newTab"},
    {BrowserToolbarAction::burnProxyAndReload, "burnProxyAndReload"},
    {BrowserToolbarAction::duplicateToTabsMenu, "duplicateToTabsMenu"},
    {BrowserToolbarAction::refreshAllTabs, "refreshAllTabs"},
    {BrowserToolbarAction::screenshot, "screenshot"},
}};

}  // namespace

std::string_view toString(BrowserToolbarAction action) {
  for (const auto& [value, name] : kNames) {
    if (value == action) return name;
  }
  return {};
}

std::optional<BrowserToolbarAction> browserToolbarActionFromString(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace tamberlyne::chrome
