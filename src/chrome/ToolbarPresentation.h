#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/Url.h"
#include "chrome/Spring.h"
#include "chrome/BrowserToolbarAction.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::chrome {

// The symbol name a toolbar button shows for an action.
std::string_view toolbarIcon(BrowserToolbarAction action);
// The tooltip of the navigation group and of a row without a selected tab ("Back", "Burn IP and reload", …).
std::string_view defaultTooltip(BrowserToolbarAction action);
// The short name a screen reader gives the button: the command's own title ("Burn IP and Reload", "Take
// Screenshot"); the tooltip is its description.
std::string_view accessibleTitle(BrowserToolbarAction action);
// The navigation group for a tab: while it loads, every reload becomes stop in place.
std::vector<BrowserToolbarAction> displayedLeadingActions(const std::vector<BrowserToolbarAction>& actions,
                                                          bool isLoading);

// The address bar's security symbol: the page's scheme when the page has a URL with one, else the typed text's;
// "lock.fill" for https, "exclamationmark.triangle.fill" for http, "globe" otherwise.
std::string_view schemeSymbolName(const std::optional<browser::Url>& pageURL, std::string_view addressText);
// The clear button shows while the field has focus and holds more than blanks.
bool showsClearButton(bool isFocused, std::string_view addressText);
// The clear button comes in growing from 0.9 about its centre while it fades in, and goes the same way back, on a
// short spring without overshoot.
constexpr double kClearButtonEntranceScale = 0.9;
constexpr Spring kClearButtonSpring{0.25, 1.0};

// The connection badge: "Local", "On VPN", "Premium" or "Custom"; proxied windows use the connection colour.
struct ConnectionBadge {
  std::string label;
  bool usesConnectionColour = false;
  bool operator==(const ConnectionBadge&) const = default;
};
ConnectionBadge connectionBadge(const proxy::ProxyType& type);

}  // namespace tamberlyne::chrome
