#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/Url.h"
#include "browser/WebView.h"

namespace tamberlyne::browser {

// The error domains the classification knows: the engine's and GLib's own, plus ours for proxy failures that the
// engine reports under other names (the codes are the classic proxy codes: 306 HTTP proxy unreachable, 307
// credentials refused, 310 HTTPS proxy unreachable, 311 tunnel refused).
namespace errordomain {
inline constexpr std::string_view kProxy = "tamberlyne-proxy-error";
inline constexpr std::string_view kWebKitNetwork = "WebKitNetworkError";
inline constexpr std::string_view kWebKitPolicy = "WebKitPolicyError";
inline constexpr std::string_view kWebKitMedia = "WebKitMediaError";
inline constexpr std::string_view kGIO = "g-io-error-quark";
inline constexpr std::string_view kResolver = "g-resolver-error-quark";
inline constexpr std::string_view kTLS = "g-tls-error-quark";
inline constexpr std::string_view kSoupSession = "soup-session-error-quark";
}  // namespace errordomain

inline constexpr std::int64_t kWebKitNetworkCancelled = 302;
inline constexpr std::int64_t kWebKitNetworkTimedOut = -1001;
inline constexpr std::int64_t kGIOCancelled = 19;
inline constexpr std::int64_t kSoupTooManyRedirects = 2;
inline constexpr std::int64_t kTLSUnexpectedEOF = 6;  // the peer closed in the middle of the handshake

// What a failed provisional navigation means for the tab's error page.
struct TabNavigationFailure {
  enum class Kind {
    offline, connectionLost, timedOut, hostNotFound, cannotConnect, proxyUnavailable, insecureConnection,
    invalidAddress, tooManyRedirects, unknown
  };

  Kind kind = Kind::unknown;
  std::optional<Url> failingURL;
  std::string domain;  // the outer error's, even when the kind comes from the underlying one
  std::int64_t code = 0;

  // None when the error is ignored (a load cancelled by a newer one, a policy interruption, a media hand-off).
  static std::optional<TabNavigationFailure> make(const NavigationError& error,
                                                  const std::optional<Url>& provisionalURL);

  bool operator==(const TabNavigationFailure&) const = default;
};

std::string toString(TabNavigationFailure::Kind kind);

bool isIgnorableNavigationError(const NavigationError& error);
// A load cancelled (by a newer load, by stop): the engine's "cancelled" in either of its domains.
bool isCancellationError(const NavigationError& error);
bool isProxyFailure(const NavigationError& error);  // the error itself or its one underlying error
TabNavigationFailure::Kind classifyNavigationError(const NavigationError& error);
std::optional<Url> failingURLFromError(const NavigationError& error);

}  // namespace tamberlyne::browser
