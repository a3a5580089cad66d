#pragma once
#include <string>
#include <vector>

#include "chrome/BrowserMoreMenuItem.h"
#include "chrome/BrowserToolbarAction.h"
#include "chrome/MenuItemConfiguration.h"

namespace tamberlyne::chrome {

// One trailing toolbar button.
struct TrailingToolbarEntry {
  BrowserToolbarAction action;
  std::string tooltip;
  bool operator==(const TrailingToolbarEntry&) const = default;
};

// One row of the "More" menu; rows are keyed by `item`.
struct MoreMenuEntry {
  BrowserMoreMenuItem item;
  std::string title;
  std::string tooltip;
  bool operator==(const MoreMenuEntry&) const = default;
};

// The toolbar's three groups of actions, built from a menu-item list.
struct BrowserMenuBuilder {
  std::vector<BrowserToolbarAction> leading;
  std::vector<TrailingToolbarEntry> trailingEntries;
  std::vector<MoreMenuEntry> moreMenuEntries;

  bool operator==(const BrowserMenuBuilder&) const = default;

  // Pure: keeps enabled items, sorts them stably by order and maps known ids; unknown ids are dropped.
  static BrowserMenuBuilder buildMenu(const std::vector<MenuItemConfiguration>& items);
  // The built-in list's menu, built once per process on first use and shared by every browser window.
  static const BrowserMenuBuilder& currentMenu();
};

}  // namespace tamberlyne::chrome
