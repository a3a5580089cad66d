#pragma once
#include <optional>
#include <string>

#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {

// The texts of a tab's error page.
struct NavigationErrorPresentation {
  std::string symbolName;
  std::string title;
  std::string message;
  std::optional<std::string> suggestion;
  std::string diagnosticCode;  // "<domain> <code>"

  bool operator==(const NavigationErrorPresentation&) const = default;
};

inline constexpr const char* kProxySuggestion =
    "You're browsing through a proxy. If this keeps happening, try Burn IP and Reload.";
inline constexpr const char* kPlainConnectionSuggestion = "Check your internet connection, then try again.";

// The message for a kind, with `host` inserted as it stands.
std::string errorMessage(TabNavigationFailure::Kind kind, const std::string& host);
// The page for a failure; `isProxied` when the tab browses through a proxy. The host is "this site" when the
// failure names no URL or its URL has no host.
NavigationErrorPresentation errorPresentation(const TabNavigationFailure& failure, bool isProxied);

}  // namespace tamberlyne::browser
