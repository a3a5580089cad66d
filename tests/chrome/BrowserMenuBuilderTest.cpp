/*
 * Checks how BrowserMenuBuilder turns menu item configurations into a window's chrome: a fixed
 * leading group, the trailing toolbar entries and the rows of the "More" menu. Each configured
 * item becomes one entry or is dropped. The item helper fills in defaults so each case states only
 * what it varies. trailingActions reduces a built menu to its action order for comparison. The
 * tests cover the shared built-in menu, filtering and sorting, the tooltip each entry gets, and
 * the string round trip of both enums.
 */
#include <gtest/gtest.h>

#include "chrome/BrowserMenuBuilder.h"

namespace tamberlyne::chrome {
namespace {

using A = BrowserToolbarAction;

// Members are given in the aggregate's order: id, title, tooltip, enabled, order. With the
// defaults, item("new_tab", 1) is an enabled item titled "Title" that has no tooltip.
MenuItemConfiguration item(std::string id, std::int64_t order, std::optional<std::string> tooltip = std::nullopt,
                           bool enabled = true, std::string title = "Title") {
  return {std::move(id), std::move(title), std::move(tooltip), enabled, order};
}

// Keeps only each entry's action, so cases can check order and duplicates without spelling out
// tooltips.
std::vector<A> trailingActions(const BrowserMenuBuilder& menu) {
  std::vector<A> actions;
  for (const auto& entry : menu.trailingEntries) actions.push_back(entry.action);
  return actions;
}

// Every test expects this leading group, even for an empty list; stop is not in it.
const std::vector<A> kLeading{A::back, A::forward, A::reload};

// The built-in list gives five trailing entries and two more-menu rows, each carrying its built-in
// tooltip.
TEST(BrowserMenuBuilder, BuiltInListGivesFiveTrailingEntriesAndTwoMoreRows) {
  const auto& menu = BrowserMenuBuilder::currentMenu();
  EXPECT_EQ(menu.leading, kLeading);
  EXPECT_EQ(menu.trailingEntries,
            (std::vector<TrailingToolbarEntry>{
                {A::newTab, "Open a new browser tab."},
                {A::burnProxyAndReload, "Switch to the next available IP and reload the current page."},
                {A::duplicateToTabsMenu, "Create a copy of the current browser tab."},
                {A::refreshAllTabs, "Reload all open browser tabs."},
                {A::screenshot, "Capture a screenshot of the current browser window."},
            }));
  EXPECT_EQ(menu.moreMenuEntries,
            (std::vector<MoreMenuEntry>{
                {BrowserMoreMenuItem::contactUs, "Contact Us", "Get in touch with the Tamberlyne support team."},
                {BrowserMoreMenuItem::twitter, "Connect Us", "Follow Tamberlyne on X (Twitter) for updates."},
            }));
  // Comparing addresses shows that currentMenu hands back one shared menu rather than building a
  // new one per call.
  EXPECT_EQ(&menu, &BrowserMenuBuilder::currentMenu());
}

struct GroupCase {
  const char* name;
  std::vector<MenuItemConfiguration> items;
  std::vector<A> trailing;
  std::size_t moreRows;
};

TEST(BrowserMenuBuilder, KeepsEnabledItemsSortsStablyAndDropsUnknownIds) {
  // Disabled items drop out whatever their order. Items sort by ascending order, and ties keep
  // list order: screenshot stays before new_tab at order 1. Ids match case-sensitively, so
  // "New_Tab" and the unknown "bookmarks" give nothing. Duplicates survive, so two new_tab items
  // give two entries. INT64_MIN and INT64_MAX still sort correctly.
  const std::vector<GroupCase> cases{
      {"empty list", {}, {}, 0},
      {"all disabled", {item("new_tab", 1, {}, false), item("contact_us", 2, {}, false)}, {}, 0},
      {"disabled item whatever its order", {item("screenshot", 0, {}, false), item("new_tab", 5)}, {A::newTab}, 0},
      {"orders 3 1 2", {item("screenshot", 3), item("new_tab", 1), item("refresh_all_tabs", 2)},
       {A::newTab, A::refreshAllTabs, A::screenshot}, 0},
      {"equal orders keep list order", {item("screenshot", 1), item("new_tab", 1), item("burn_ip_reload", 0)},
       {A::burnProxyAndReload, A::screenshot, A::newTab}, 0},
      {"case differs or unknown id", {item("New_Tab", 1), item("bookmarks", 2), item("duplicate_tab", 3)},
       {A::duplicateToTabsMenu}, 0},
      {"same id twice", {item("new_tab", 1), item("new_tab", 2), item("twitter", 3), item("twitter", 4)},
       {A::newTab, A::newTab}, 2},
      {"negative and huge orders", {item("new_tab", INT64_MAX), item("screenshot", INT64_MIN)},
       {A::screenshot, A::newTab}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = BrowserMenuBuilder::buildMenu(c.items);
    EXPECT_EQ(menu.leading, kLeading);
    EXPECT_EQ(trailingActions(menu), c.trailing);
    // Only the row count is checked here. The "same id twice" case shows that two twitter items
    // give two rows.
    EXPECT_EQ(menu.moreMenuEntries.size(), c.moreRows);
  }
}

// More rows sort like trailing entries: contact_us (order 0) comes first although it is listed
// second.
TEST(BrowserMenuBuilder, MoreRowsFollowSortedOrder) {
  auto menu = BrowserMenuBuilder::buildMenu({item("twitter", 1, {}, true, "X"), item("contact_us", 0, {}, true, "C")});
  ASSERT_EQ(menu.moreMenuEntries.size(), 2u);
  EXPECT_EQ(menu.moreMenuEntries[0].item, BrowserMoreMenuItem::contactUs);
  EXPECT_EQ(menu.moreMenuEntries[1].item, BrowserMoreMenuItem::twitter);
}

// A tooltip is trimmed of surrounding whitespace. When it is absent, or empty after trimming, the
// title is used as given. So "  Help text \n" gives "Help text", while " \n\t " with title " Title
// " would give " Title ".
TEST(BrowserMenuBuilder, EffectiveTooltipIsTrimmedTooltipElseUntrimmedTitle) {
  struct Case {
    std::optional<std::string> tooltip;
    std::string title;
    std::string expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, " Title ", " Title "},
      {std::string(" \n\t "), "Title", "Title"},
      {std::string(""), "Title", "Title"},
      {std::string("  Help text \n"), " Title ", "Help text"},
  };
  for (const auto& c : cases) {
    // new_tab becomes a trailing entry and contact_us a more row, so one build checks the rule on
    // both kinds.
    auto menu = BrowserMenuBuilder::buildMenu({item("new_tab", 1, c.tooltip, true, c.title),
                                               item("contact_us", 2, c.tooltip, true, c.title)});
    ASSERT_EQ(menu.trailingEntries.size(), 1u);
    EXPECT_EQ(menu.trailingEntries[0].tooltip, c.expected);
    ASSERT_EQ(menu.moreMenuEntries.size(), 1u);
    EXPECT_EQ(menu.moreMenuEntries[0].tooltip, c.expected);
    EXPECT_EQ(menu.moreMenuEntries[0].title, c.title);
  }
}

// Parsing is case-sensitive: the case name is "newTab", so "NewTab" is rejected. The case name
// "duplicateToTabsMenu" also differs from the configuration id "duplicate_tab".
TEST(BrowserToolbarAction, CaseNamesRoundTrip) {
  for (auto action : {A::back, A::forward, A::reload, A::stop, A::newTab, A::burnProxyAndReload,
                      A::duplicateToTabsMenu, A::refreshAllTabs, A::screenshot}) {
    EXPECT_EQ(browserToolbarActionFromString(toString(action)), action);
  }
  EXPECT_EQ(toString(A::duplicateToTabsMenu), "duplicateToTabsMenu");
  EXPECT_EQ(browserToolbarActionFromString("NewTab"), std::nullopt);
  for (auto more : kAllBrowserMoreMenuItems) EXPECT_EQ(browserMoreMenuItemFromString(toString(more)), more);
}

}  // namespace
}  // namespace tamberlyne::chrome
