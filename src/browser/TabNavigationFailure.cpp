#include "browser/TabNavigationFailure.h"

#include <array>
#include <limits>

namespace tamberlyne::browser {

namespace {
using Kind = TabNavigationFailure::Kind;

struct KindRow {
  std::string_view domain;
  std::int64_t firstCode;
  std::int64_t lastCode;
  Kind kind;
};

constexpr std::int64_t kAnyFirst = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kAnyLast = std::numeric_limits<std::int64_t>::max();

// Native domain and code to kind; first match wins, no match is unknown.
constexpr std::array<KindRow, 14> kKindTable{{
    {errordomain::kGIO, 38, 38, Kind::offline},               // network unreachable
    {errordomain::kGIO, 34, 34, Kind::connectionLost},        // partial input: connection terminated
    {errordomain::kGIO, 44, 45, Kind::connectionLost},        // connection closed, not connected
    {errordomain::kGIO, 24, 24, Kind::timedOut},
    {errordomain::kWebKitNetwork, kWebKitNetworkTimedOut, kWebKitNetworkTimedOut, Kind::timedOut},
    {errordomain::kGIO, 28, 28, Kind::hostNotFound},
    {errordomain::kResolver, 0, 1, Kind::hostNotFound},       // not found, temporary failure
    {errordomain::kGIO, 39, 39, Kind::cannotConnect},         // connection refused
    {errordomain::kGIO, 37, 37, Kind::cannotConnect},         // host unreachable
    {errordomain::kTLS, kAnyFirst, kAnyLast, Kind::insecureConnection},
    {errordomain::kWebKitPolicy, 101, 101, Kind::invalidAddress},    // cannot show URL
    {errordomain::kWebKitNetwork, 301, 301, Kind::invalidAddress},   // unknown protocol
    {errordomain::kSoupSession, kSoupTooManyRedirects, kSoupTooManyRedirects, Kind::tooManyRedirects},
    {errordomain::kProxy, kAnyFirst, kAnyLast, Kind::unknown},       // proxy codes outside the set below
}};

struct CodeRow {
  std::string_view domain;
  std::int64_t code;
};

constexpr std::array<CodeRow, 4> kIgnored{{
    {errordomain::kWebKitNetwork, kWebKitNetworkCancelled},
    {errordomain::kGIO, kGIOCancelled},
    {errordomain::kWebKitPolicy, 102},  // frame load interrupted by a policy change
    {errordomain::kWebKitMedia, 204},   // the media player handles the load
}};

constexpr std::array<std::int64_t, 4> kProxyFailureCodes{306, 307, 310, 311};

bool isProxyCode(const NavigationError& error) {
  if (error.domain != errordomain::kProxy) return false;
  for (auto code : kProxyFailureCodes)
    if (code == error.code) return true;
  return false;
}
}  // namespace

std::string toString(Kind kind) {
  switch (kind) {
    case Kind::offline: return "offline";
    case Kind::connectionLost: return "connectionLost";
    case Kind::timedOut: return "timedOut";
    case Kind::hostNotFound: return "hostNotFound";
    case Kind::cannotConnect: return "cannotConnect";
    case Kind::proxyUnavailable: return "proxyUnavailable";
    case Kind::insecureConnection: return "insecureConnection";
    case Kind::invalidAddress: return "invalidAddress";
    case Kind::tooManyRedirects: return "tooManyRedirects";
    case Kind::unknown: return "unknown";
  }
  return "unknown";
}

bool isIgnorableNavigationError(const NavigationError& error) {
  for (const auto& row : kIgnored)
    if (row.domain == error.domain && row.code == error.code) return true;
  return false;
}

bool isCancellationError(const NavigationError& error) {
  return (error.domain == errordomain::kWebKitNetwork && error.code == kWebKitNetworkCancelled) ||
         (error.domain == errordomain::kGIO && error.code == kGIOCancelled);
}

bool isProxyFailure(const NavigationError& error) {
  return isProxyCode(error) || (error.underlying && isProxyCode(*error.underlying));
}

Kind classifyNavigationError(const NavigationError& error) {
  if (isProxyFailure(error)) return Kind::proxyUnavailable;
  for (const auto& row : kKindTable)
    if (row.domain == error.domain && error.code >= row.firstCode && error.code <= row.lastCode) return row.kind;
  return Kind::unknown;
}

std::optional<Url> failingURLFromError(const NavigationError& error) {
  if (!error.failingURLText) return std::nullopt;
  return Url::parse(*error.failingURLText);
}

std::optional<TabNavigationFailure> TabNavigationFailure::make(const NavigationError& error,
                                                               const std::optional<Url>& provisionalURL) {
  if (isIgnorableNavigationError(error)) return std::nullopt;
  TabNavigationFailure failure;
  failure.kind = classifyNavigationError(error);
  failure.failingURL = failingURLFromError(error);
  if (!failure.failingURL) failure.failingURL = provisionalURL;
  failure.domain = error.domain;
  failure.code = error.code;
  return failure;
}

}  // namespace tamberlyne::browser
