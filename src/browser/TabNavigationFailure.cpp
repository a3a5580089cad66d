/*
 * Turns an engine adapter's NavigationError into the tab's failure record, or into nothing when
 * the load was cancelled or handed over. make drops those ignorable endings first. It then takes
 * the failing URL from the error's own text, falling back to the provisional URL, and copies the
 * kind, domain and code unchanged. toString gives each failure kind a fixed name.
 */
#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {

using Kind = TabNavigationFailure::Kind;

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
  // Reached only for a value outside the enumerators, such as an integer cast to Kind.
  return "unknown";
}

bool isIgnorableNavigationError(const NavigationError& error) {
  // Both cancelled and handedOver count as ignorable; only failed reaches the error page.
  return error.ending != NavigationError::Ending::failed;
}

bool isCancellationError(const NavigationError& error) { return error.ending == NavigationError::Ending::cancelled; }

std::optional<Url> failingURLFromError(const NavigationError& error) {
  if (!error.failingURLText) return std::nullopt;
  // Text that does not parse also gives none, the same as absent text.
  return Url::parse(*error.failingURLText);
}

std::optional<TabNavigationFailure> TabNavigationFailure::make(const NavigationError& error,
                                                               const std::optional<Url>& provisionalURL) {
  if (isIgnorableNavigationError(error)) return std::nullopt;
  TabNavigationFailure failure;
  failure.kind = error.kind;
  failure.failingURL = failingURLFromError(error);
  // For example, failingURLText "a b" fails to parse because of the space, so provisionalURL is
  // used; if both are none, the failure has no URL.
  if (!failure.failingURL) failure.failingURL = provisionalURL;
  failure.domain = error.domain;
  failure.code = error.code;
  return failure;
}

}  // namespace tamberlyne::browser
