/*
 * Maps toolbar actions to symbol names, tooltips and accessible titles, and derives the address
 * bar's symbol, its clear button and the connection badge from page state. Each switch returns for
 * every action except screenshot. Screenshot's string is returned after the switch, which also
 * serves any value outside the listed cases.
 */
#include "chrome/ToolbarPresentation.h"

#include <algorithm>

#include "core/Text.h"

namespace tamberlyne::chrome {

// reload and refreshAllTabs share the same symbol.
std::string_view toolbarIcon(BrowserToolbarAction action) {
  switch (action) {
    case BrowserToolbarAction::back: return "chevron.left";
    case BrowserToolbarAction::forward: return "chevron.right";
    case BrowserToolbarAction::reload: return "arrow.clockwise";
    case BrowserToolbarAction::stop: return "xmark";
    case BrowserToolbarAction::newTab: return "plus";
    case BrowserToolbarAction::burnProxyAndReload: return "arrow.triangle.2.circlepath";
    case BrowserToolbarAction::duplicateToTabsMenu: return "square.on.square";
    case BrowserToolbarAction::refreshAllTabs: return "arrow.clockwise";
    case BrowserToolbarAction::screenshot: break;
  }
  return "viewfinder";
}

std::string_view defaultTooltip(BrowserToolbarAction action) {
  switch (action) {
    case BrowserToolbarAction::back: return "Back";
    case BrowserToolbarAction::forward: return "Forward";
    case BrowserToolbarAction::reload: return "Reload";
    case BrowserToolbarAction::stop: return "Stop";
    case BrowserToolbarAction::newTab: return "New Tab";
    case BrowserToolbarAction::burnProxyAndReload: return "Burn IP and reload";
    case BrowserToolbarAction::duplicateToTabsMenu: return "Duplicate tab";
    case BrowserToolbarAction::refreshAllTabs: return "Refresh all tabs";
    case BrowserToolbarAction::screenshot: break;
  }
  return "Screenshot";
}

// Accessible titles use title case and can differ from the tooltips, as for reload ("Reload Tab")
// and refreshAllTabs ("Reload All Tabs").
std::string_view accessibleTitle(BrowserToolbarAction action) {
  switch (action) {
    case BrowserToolbarAction::back: return "Back";
    case BrowserToolbarAction::forward: return "Forward";
    case BrowserToolbarAction::reload: return "Reload Tab";
    case BrowserToolbarAction::stop: return "Stop";
    case BrowserToolbarAction::newTab: return "New Tab";
    case BrowserToolbarAction::burnProxyAndReload: return "Burn IP and Reload";
    case BrowserToolbarAction::duplicateToTabsMenu: return "Duplicate Tab";
    case BrowserToolbarAction::refreshAllTabs: return "Reload All Tabs";
    case BrowserToolbarAction::screenshot: break;
  }
  return "Take Screenshot";
}

std::vector<BrowserToolbarAction> displayedLeadingActions(const std::vector<BrowserToolbarAction>& actions,
                                                          bool isLoading) {
  std::vector<BrowserToolbarAction> shown = actions;
  // Replaced in place, so the group's order and count are kept; when not loading the list comes
  // back as given.
  if (isLoading) std::replace(shown.begin(), shown.end(), BrowserToolbarAction::reload, BrowserToolbarAction::stop);
  return shown;
}

std::string_view schemeSymbolName(const std::optional<browser::Url>& pageURL, std::string_view addressText) {
  // Url keeps schemes lower-case, so "HTTPS://" typed counts as https.
  std::string scheme;
  // A page URL with an empty scheme falls back to the typed text; text that doesn't parse leaves
  // the scheme empty, which gives "globe".
  if (pageURL && !pageURL->scheme().empty()) {
    scheme = pageURL->scheme();
  } else if (auto typed = browser::Url::parse(addressText)) {
    scheme = typed->scheme();
  }
  if (scheme == "https") return "lock.fill";
  if (scheme == "http") return "exclamationmark.triangle.fill";
  return "globe";
}

bool showsClearButton(bool isFocused, std::string_view addressText) {
  // Text made only of whitespace and newlines counts as empty, so no clear button shows for it.
  return isFocused && !core::trimWhitespaceAndNewlines(std::string(addressText)).empty();
}

ConnectionBadge connectionBadge(const proxy::ProxyType& type) {
  // The label comes from the proxy type's connection category, and every non-local type uses the
  // connection colour.
  return {type.connectionCategory(), !type.isLocal()};
}

}  // namespace tamberlyne::chrome
