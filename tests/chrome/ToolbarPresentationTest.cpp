// The toolbar row's decisions without a display: icons and tooltips of the actions, the reload/stop swap, the address
// bar's scheme icon and clear button, and the connection badge.
#include <gtest/gtest.h>

#include "chrome/ToolbarPresentation.h"

namespace tamberlyne::chrome {
namespace {

using A = BrowserToolbarAction;

// Each row checks an action's icon, default tooltip and accessible title together. The three can
// differ: reload has the tooltip "Reload" but the title "Reload Tab", and reload and
// refreshAllTabs share the icon "arrow.clockwise".
TEST(ToolbarPresentationTest, IconDefaultTooltipAndAccessibleTitleOfEveryAction) {
  struct Case {
    A action;
    std::string icon;
    std::string tooltip;
    std::string accessibleTitle;  // the command's own short title
  };
  const std::vector<Case> cases{
      {A::back, "chevron.left", "Back", "Back"},
      {A::forward, "chevron.right", "Forward", "Forward"},
      {A::reload, "arrow.clockwise", "Reload", "Reload Tab"},
      {A::stop, "xmark", "Stop", "Stop"},
      {A::newTab, "plus", "New Tab", "New Tab"},
      {A::burnProxyAndReload, "arrow.triangle.2.circlepath", "Burn IP and reload", "Burn IP and Reload"},
      {A::duplicateToTabsMenu, "square.on.square", "Duplicate tab", "Duplicate Tab"},
      {A::refreshAllTabs, "arrow.clockwise", "Refresh all tabs", "Reload All Tabs"},
      {A::screenshot, "viewfinder", "Screenshot", "Take Screenshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toString(c.action)));
    EXPECT_EQ(toolbarIcon(c.action), c.icon);
    EXPECT_EQ(defaultTooltip(c.action), c.tooltip);
    EXPECT_EQ(accessibleTitle(c.action), c.accessibleTitle);
  }
}

// Reload appears twice so the test shows that every occurrence becomes stop at its own index,
// while back and forward stay put; with loading false the list comes back unchanged.
TEST(ToolbarPresentationTest, LoadingSwapsEveryReloadForStopInPlace) {
  const std::vector<A> actions{A::back, A::reload, A::forward, A::reload};
  EXPECT_EQ(displayedLeadingActions(actions, false), actions);
  EXPECT_EQ(displayedLeadingActions(actions, true), (std::vector<A>{A::back, A::stop, A::forward, A::stop}));
}

TEST(ToolbarPresentationTest, SchemeSymbolPrefersThePagesUrlOverTypedText) {
  struct Case {
    std::optional<std::string> page;
    std::string typed;
    std::string symbol;
  };
  const std::vector<Case> cases{
      {"https://bank.example/", "http://typed.example/", "lock.fill"},
      {std::nullopt, "http://typed.example/", "exclamationmark.triangle.fill"},
      {std::nullopt, "HTTPS://typed.example/", "lock.fill"},
      {"about:blank", "", "globe"},
      {std::nullopt, "two words", "globe"},
      {std::nullopt, "", "globe"},
      {"http://plain.example/", "https://typed.example/", "exclamationmark.triangle.fill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.value_or("(none)") + " | " + c.typed);
    // A row without a page passes nullopt, so only the typed text is left to decide.
    const auto page = c.page ? browser::Url::parse(*c.page) : std::nullopt;
    EXPECT_EQ(schemeSymbolName(page, c.typed), c.symbol);
  }
}

TEST(ToolbarPresentationTest, ClearButtonNeedsFocusAndMoreThanBlanks) {
  EXPECT_TRUE(showsClearButton(true, "a"));
  EXPECT_FALSE(showsClearButton(false, "a"));
  // Text made only of spaces and a newline counts as blank, so focus alone is not enough.
  EXPECT_FALSE(showsClearButton(true, "  \n "));
  EXPECT_FALSE(showsClearButton(true, ""));
}

TEST(ToolbarPresentationTest, ConnectionBadgeByProxyType) {
  using proxy::ProxySource;
  using proxy::ProxyType;
  // Only the local type yields false in the badge's second field; each proxy source has its own
  // label: built-in "On VPN", premium "Premium", custom "Custom".
  EXPECT_EQ(connectionBadge(ProxyType::local()), (ConnectionBadge{"Local", false}));
  EXPECT_EQ(connectionBadge(ProxyType::proxy(ProxySource::builtIn(proxy::VPNType::vpn1, proxy::RegionType::nl))),
            (ConnectionBadge{"On VPN", true}));
  EXPECT_EQ(connectionBadge(ProxyType::proxy(ProxySource::premium(proxy::VPNType::vpn1, proxy::RegionType::us))),
            (ConnectionBadge{"Premium", true}));
  EXPECT_EQ(connectionBadge(ProxyType::proxy(ProxySource::custom())), (ConnectionBadge{"Custom", true}));
}

}  // namespace
}  // namespace tamberlyne::chrome
