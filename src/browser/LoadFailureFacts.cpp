#include "browser/LoadFailureFacts.h"

#include <memory>

#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {

namespace {
NavigationError proxyError(const NavigationError& error, std::int64_t code, std::string description) {
  return {std::string(errordomain::kProxy), code, std::move(description), error.failingURLText, nullptr};
}

// Errors that, on a proxied tab, can only mean the proxy could not be reached, refused us, or accepted the
// connection and then closed or broke it: every peer of a proxied tab is its relay and, behind it, its proxy.
bool isProxyPeerError(const NavigationError& error) {
  if (error.domain == errordomain::kResolver) return true;
  if (error.domain == errordomain::kTLS) return error.code == kTLSUnexpectedEOF;
  if (error.domain != errordomain::kGIO) return false;
  return error.code == 34 || error.code == 37 || error.code == 38 || error.code == 39 ||
         (error.code >= 40 && error.code <= 45);
}
}  // namespace

NavigationError refineNavigationError(const NavigationError& error, const LoadFailureFacts& facts) {
  if (facts.tabHasProxy) {
    const bool credentialsRefused = facts.proxyCredentialsRefused || facts.proxyRefusalStatus == 401 ||
                                    facts.proxyRefusalStatus == 407;
    if (credentialsRefused) return proxyError(error, 307, "The proxy refused the credentials");
    if (facts.proxyRefusalStatus)
      return proxyError(error, 311,
                        "The proxy failed the request (status " + std::to_string(*facts.proxyRefusalStatus) + ")");
    if (isProxyPeerError(error)) {
      NavigationError wrapped = error;
      const bool https = facts.url && facts.url->scheme() == "https";
      wrapped.underlying = std::make_shared<NavigationError>(
          proxyError(error, https ? 310 : 306, "Could not connect through the proxy"));
      return wrapped;
    }
  }
  if (facts.redirectCount >= kMaxRedirects && !isCancellationError(error) &&
      (error.domain.empty() || error.domain == errordomain::kSoupSession))
    return {std::string(errordomain::kSoupSession), kSoupTooManyRedirects, error.description, error.failingURLText,
            nullptr};
  return error;
}

}  // namespace tamberlyne::browser
