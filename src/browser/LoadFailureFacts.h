#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "browser/Url.h"
#include "browser/WebView.h"

namespace tamberlyne::browser {

// What the tab's delegate saw during one navigation that the engine's own error does not tell: the engine reports a
// refused proxy (credentials, tunnel, the relay's own answer) as a cancel or a policy interruption, and a redirect
// loop without a cause of its own.
struct LoadFailureFacts {
  bool tabHasProxy = false;
  std::optional<Url> url;                     // the failing address, else the address at the start
  bool proxyCredentialsRefused = false;       // a proxy challenge of this load was cancelled by us
  std::optional<int> proxyRefusalStatus;      // the status with which the proxy path refused the main resource
  int redirectCount = 0;
  // After the connection broke: whether the tab's proxy still answered a check (none: not asked).
  std::optional<bool> proxyAnswered;
};

inline constexpr int kMaxRedirects = 20;

// A failure the tab states itself, in its own domain (see errordomain::kLoad).
NavigationError loadError(NavigationFailureKind kind, std::int64_t code, std::string description,
                          std::optional<std::string> failingURLText);

// The engine's error restated so the classification sees what happened: proxy failures as such (refusals under the
// proxy domain; a connection that could not be made, or that broke while the proxy no longer answered, keeps the
// engine's domain and code, since every peer of a proxied tab is its proxy), and a redirect loop as too many
// redirects.
NavigationError refineNavigationError(const NavigationError& error, const LoadFailureFacts& facts);

// A proxied tab's connection broke or closed with no refusal seen: the proxy died, or the site hung up through it.
// Only asking the proxy tells which; until then the failure cannot be classified.
bool needsProxyCheck(const NavigationError& error, const LoadFailureFacts& facts);

}  // namespace tamberlyne::browser
