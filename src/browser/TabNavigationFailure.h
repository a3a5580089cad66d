#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/Url.h"
#include "browser/WebView.h"

namespace tamberlyne::browser {

// The error domains of failures the tab states itself, shown on the error page like the engine's own. Refusals of the
// proxy path, which the engine reports under other names, carry the classic proxy codes: 307 credentials refused,
// 311 tunnel refused. Loads the tab ends itself carry the classic URL-loading codes: -1001 timed out, -1007 too many
// redirects.
namespace errordomain {
inline constexpr std::string_view kProxy = "tamberlyne-proxy-error";
inline constexpr std::string_view kLoad = "tamberlyne-load-error";
}  // namespace errordomain

inline constexpr std::int64_t kLoadTimedOut = -1001;
inline constexpr std::int64_t kLoadTooManyRedirects = -1007;

// What a failed provisional navigation means for the tab's error page.
struct TabNavigationFailure {
  using Kind = NavigationFailureKind;

  Kind kind = Kind::unknown;
  std::optional<Url> failingURL;
  std::string domain;  // the error's as reported, for the error page's diagnostic line
  std::int64_t code = 0;

  // None when the error is ignored (a load cancelled by a newer one, a policy interruption, a media hand-off).
  static std::optional<TabNavigationFailure> make(const NavigationError& error,
                                                  const std::optional<Url>& provisionalURL);

  bool operator==(const TabNavigationFailure&) const = default;
};

std::string toString(TabNavigationFailure::Kind kind);

// Cancelled or handed over: not a failure of the page.
bool isIgnorableNavigationError(const NavigationError& error);
// A load cancelled (by a newer load, by stop).
bool isCancellationError(const NavigationError& error);
std::optional<Url> failingURLFromError(const NavigationError& error);

}  // namespace tamberlyne::browser
