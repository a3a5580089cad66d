#pragma once
#include <optional>
#include <string_view>

namespace tamberlyne::chrome {

// What a toolbar button does.
enum class BrowserToolbarAction {
  back,
  forward,
  reload,
  stop,
  newTab,
  burnProxyAndReload,
  duplicateToTabsMenu,
  refreshAllTabs,
  screenshot,
};

// The case name ("newTab"), as log lines write it.
std::string_view toString(BrowserToolbarAction action);
std::optional<BrowserToolbarAction> browserToolbarActionFromString(std::string_view name);

}  // namespace tamberlyne::chrome
