#include "browser/LoadFailureFacts.h"

#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {

namespace {
NavigationError proxyError(const NavigationError& error, std::int64_t code, std::string description) {
  NavigationError restated;
  restated.kind = NavigationFailureKind::proxyUnavailable;
  restated.domain = errordomain::kProxy;
  restated.code = code;
  restated.description = std::move(description);
  restated.failingURLText = error.failingURLText;
  return restated;
}

// The connection to the peer was open and then closed or broke: the engine calls that a lost connection, or an
// insecure one when the peer went in the middle of a TLS handshake. A peer that could not be reached or found at
// all is one of the other kinds.
bool isBrokenConnection(const NavigationError& error) {
  return error.peerConnectionFailed && (error.kind == NavigationFailureKind::connectionLost ||
                                        error.kind == NavigationFailureKind::insecureConnection);
}

bool proxyRefusalSeen(const LoadFailureFacts& facts) {
  return facts.proxyCredentialsRefused || facts.proxyRefusalStatus.has_value();
}
}  // namespace

NavigationError loadError(NavigationFailureKind kind, std::int64_t code, std::string description,
                          std::optional<std::string> failingURLText) {
  NavigationError error;
  error.kind = kind;
  error.domain = errordomain::kLoad;
  error.code = code;
  error.description = std::move(description);
  error.failingURLText = std::move(failingURLText);
  return error;
}

NavigationError refineNavigationError(const NavigationError& error, const LoadFailureFacts& facts) {
  if (facts.tabHasProxy) {
    const bool credentialsRefused = facts.proxyCredentialsRefused || facts.proxyRefusalStatus == 401 ||
                                    facts.proxyRefusalStatus == 407;
    if (credentialsRefused) return proxyError(error, 307, "The proxy refused the credentials");
    if (facts.proxyRefusalStatus)
      return proxyError(error, 311,
                        "The proxy failed the request (status " + std::to_string(*facts.proxyRefusalStatus) + ")");
    if (error.peerConnectionFailed && (!isBrokenConnection(error) || facts.proxyAnswered == false)) {
      NavigationError restated = error;
      restated.kind = NavigationFailureKind::proxyUnavailable;
      return restated;
    }
  }
  if (facts.redirectCount >= kMaxRedirects && !isCancellationError(error) && error.httpLayerGaveUp &&
      error.kind != NavigationFailureKind::tooManyRedirects)
    return loadError(NavigationFailureKind::tooManyRedirects, kLoadTooManyRedirects, error.description,
                     error.failingURLText);
  return error;
}

bool needsProxyCheck(const NavigationError& error, const LoadFailureFacts& facts) {
  return facts.tabHasProxy && !proxyRefusalSeen(facts) && !facts.proxyAnswered.has_value() &&
         isBrokenConnection(error);
}

}  // namespace tamberlyne::browser
