/*
 * Turns a menu-item list into the toolbar's groups: fixed back, forward and reload buttons, then
 * trailing buttons and More menu rows chosen by item id. Only enabled items take part, ordered
 * stably by their order field. Ids known to neither mapping are dropped.
 */
#include "chrome/BrowserMenuBuilder.h"

#include <algorithm>
#include <optional>

#include "core/Text.h"

namespace tamberlyne::chrome {
namespace {

// Ids that become trailing toolbar buttons; any other id gives none.
std::optional<BrowserToolbarAction> trailingAction(const std::string& id) {
  if (id == "new_tab") return BrowserToolbarAction::newTab;
  if (id == "burn_ip_reload") return BrowserToolbarAction::burnProxyAndReload;
  if (id == "duplicate_tab") return BrowserToolbarAction::duplicateToTabsMenu;
  if (id == "refresh_all_tabs") return BrowserToolbarAction::refreshAllTabs;
  if (id == "screenshot") return BrowserToolbarAction::screenshot;
  return std::nullopt;
}

// Ids that become More menu rows. The two mappings share no id, so an item lands in at most one
// group.
std::optional<BrowserMoreMenuItem> moreMenuItem(const std::string& id) {
  if (id == "contact_us") return BrowserMoreMenuItem::contactUs;
  if (id == "twitter") return BrowserMoreMenuItem::twitter;
  return std::nullopt;
}

// The trimmed tooltip, or the title as written when there is no tooltip left.
std::string effectiveTooltip(const MenuItemConfiguration& item) {
  if (item.tooltip) {
    auto trimmed = core::trimWhitespaceAndNewlines(*item.tooltip);
    if (!trimmed.empty()) return trimmed;
  }
  return item.title;
}

}  // namespace

BrowserMenuBuilder BrowserMenuBuilder::buildMenu(const std::vector<MenuItemConfiguration>& items) {
  // Pointers into items, valid only during this call.
  std::vector<const MenuItemConfiguration*> kept;
  for (const auto& item : items) {
    if (item.enabled) kept.push_back(&item);
  }
  // stable_sort keeps equal orders in their input order: two items that both have order 3 stay as
  // listed.
  std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->order < b->order; });

  BrowserMenuBuilder menu;
  menu.leading = {BrowserToolbarAction::back, BrowserToolbarAction::forward, BrowserToolbarAction::reload};
  for (const auto* item : kept) {
    if (auto action = trailingAction(item->id)) menu.trailingEntries.push_back({*action, effectiveTooltip(*item)});
  }
  for (const auto* item : kept) {
    if (auto destination = moreMenuItem(item->id)) {
      menu.moreMenuEntries.push_back({*destination, item->title, effectiveTooltip(*item)});
    }
  }
  return menu;
}

const BrowserMenuBuilder& BrowserMenuBuilder::currentMenu() {
  // A function-local static: built once, safely against concurrent first use.
  static const BrowserMenuBuilder menu = buildMenu(MenuItemConfiguration::defaultMenuItems());
  return menu;
}

}  // namespace tamberlyne::chrome
