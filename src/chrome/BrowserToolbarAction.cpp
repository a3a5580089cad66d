/*
 * Converts toolbar actions to and from their case names for log lines, reading one table in both
 * directions.
 */
#include "chrome/BrowserToolbarAction.h"

#include "chrome/EnumNames.h"

namespace tamberlyne::chrome {
namespace {

// One row per enumerator; an action missing here would print as an empty name and could not be
// parsed back.
constexpr EnumNameTable<BrowserToolbarAction, 9> kNames{{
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

std::string_view toString(BrowserToolbarAction action) { return nameOf(kNames, action); }

std::optional<BrowserToolbarAction> browserToolbarActionFromString(std::string_view name) {
  return valueNamed(kNames, name);
}

}  // namespace tamberlyne::chrome
