// WebKitGTK's load errors (WebKit's, libsoup's, GIO's) read into the tab's terms, and what the tab makes of them,
// with and without a proxy.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "browser/LoadFailureFacts.h"
#include "browser/TabNavigationFailure.h"
#include "browser/gtk/WebKitNavigationError.h"

namespace tamberlyne::browser::gtk {
namespace {

using Kind = TabNavigationFailure::Kind;
using Ending = NavigationError::Ending;

// Builds a GError of the given domain and code with a fixed message and reads it through
// navigationErrorFrom; the message becomes the description. g_autoptr frees the GError when the
// function returns.
NavigationError read(GQuark domain, gint code, std::optional<std::string> failing = std::nullopt) {
  g_autoptr(GError) error = g_error_new_literal(domain, code, "engine says no");
  return navigationErrorFrom(error, std::move(failing));
}

// Label for failure messages: the domain's quark name, then the number.
std::string describe(GQuark domain, gint code) { return std::string(g_quark_to_string(domain)) + " " + std::to_string(code); }

TEST(WebKitNavigationError, CancelsAndHandOversAreNoFailures) {
  struct Case {
    GQuark domain;
    gint code;
    Ending ending;
  };
  // A cancel is recognized only in WebKit's network domain and GIO's, and a hand-over only for the
  // policy-change interruption and the media load WebKit will handle. The last three rows reuse
  // those numbers under other domains, so domain and code are matched as a pair.
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, Ending::cancelled},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, Ending::cancelled},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, Ending::handedOver},
      {WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, Ending::handedOver},
      // The same codes in other domains are failures.
      {WEBKIT_POLICY_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, Ending::failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, Ending::failed},
      {G_IO_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, Ending::failed},
  };
  for (const auto& c : cases) {
    const auto error = read(c.domain, c.code);
    EXPECT_EQ(error.ending, c.ending) << describe(c.domain, c.code);
    // make yields a failure exactly when the ending is failed.
    EXPECT_EQ(TabNavigationFailure::make(error, std::nullopt).has_value(), c.ending == Ending::failed)
        << describe(c.domain, c.code);
  }
}

TEST(WebKitNavigationError, ClassifiesByDomainAndCodeAndKeepsThemForTheErrorPage) {
  struct Case {
    GQuark domain;
    gint code;
    Kind kind;
  };
  // A resolver's temporary failure reads as hostNotFound, but its internal error reads as unknown.
  // GIO's proxy failure stays unknown while no proxy facts are given. A TLS code outside the named
  // ones (-5) reads as insecureConnection, like a bad certificate, and an unfamiliar domain reads
  // as unknown.
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, Kind::offline},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, Kind::connectionLost},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, Kind::connectionLost},
      {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, Kind::connectionLost},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Kind::timedOut},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, Kind::hostNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Kind::hostNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL, Kind::unknown},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, Kind::hostNotFound},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Kind::cannotConnect},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, Kind::cannotConnect},
      {G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, Kind::unknown},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, Kind::insecureConnection},
      {G_TLS_ERROR, -5, Kind::insecureConnection},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, Kind::invalidAddress},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED, Kind::unknown},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, Kind::invalidAddress},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, Kind::unknown},
      {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, Kind::tooManyRedirects},
      {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, Kind::unknown},
      {g_quark_from_static_string("some-other-error-quark"), 38, Kind::unknown},
  };
  // No row is a cancel or hand-over, so each must produce a failure; on a mismatch the kind read
  // is printed.
  for (const auto& c : cases) {
    auto failure = TabNavigationFailure::make(read(c.domain, c.code), std::nullopt);
    ASSERT_TRUE(failure) << describe(c.domain, c.code);
    EXPECT_EQ(failure->kind, c.kind) << describe(c.domain, c.code) << " -> " << toString(failure->kind);
    // The domain is kept as the quark's string and the code unchanged, whatever the kind, so the
    // error page can show them.
    EXPECT_EQ(failure->domain, g_quark_to_string(c.domain));
    EXPECT_EQ(failure->code, c.code);
  }
  // The GError's message becomes the description, and the failing URL text passes through as
  // given.
  EXPECT_EQ(read(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT).description, "engine says no");
  EXPECT_EQ(read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "https://failing.example/").failingURLText,
            "https://failing.example/");

  // No error at all, or one of an empty domain: an unknown failure without a domain.
  for (const auto& none : {navigationErrorFrom(nullptr, std::nullopt), read(g_quark_from_static_string(""), 0)}) {
    EXPECT_EQ(none.ending, Ending::failed);
    EXPECT_EQ(none.kind, Kind::unknown);
    EXPECT_TRUE(none.httpLayerGaveUp);
    EXPECT_EQ(std::pair(none.domain, none.code), std::pair(std::string(), std::int64_t{0}));
  }
}

TEST(WebKitNavigationError, ProxyAndRedirectFailuresAsTheTabStatesThem) {
  const auto https = Url::parse("https://site.example/");
  const auto http = Url::parse("http://site.example/");
  const std::string proxy(errordomain::kProxy);
  struct Case {
    const char* name;
    NavigationError error;
    LoadFailureFacts facts;
    Kind kind;
    std::string domain;  // empty: the engine's own
    std::int64_t code;
  };
  // On a proxied tab, an unreachable network or host, a resolver failure even of the internal
  // kind, and GIO's proxy-auth failure all become proxyUnavailable with their own domain and code.
  // Time-outs and bad certificates stay as they are. A TLS EOF acts as a broken connection:
  // proxyUnavailable while the proxy is gone, insecureConnection when it is still there or the tab
  // is local.
  const Case cases[] = {
      {"refused tunnel", read(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE),
       {true, https, false, 403, 0}, Kind::proxyUnavailable, proxy, 311},
      {"refused credentials", read(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED), {true, https, true, {}, 0},
       Kind::proxyUnavailable, proxy, 307},
      {"dead proxy, https", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), {true, https, false, {}, 0},
       Kind::proxyUnavailable, "", G_IO_ERROR_CONNECTION_REFUSED},
      {"dead proxy, http", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), {true, http, false, {}, 0},
       Kind::proxyUnavailable, "", G_IO_ERROR_CONNECTION_REFUSED},
      {"proxy unreachable", read(G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE), {true, http, false, {}, 0},
       Kind::proxyUnavailable, "", G_IO_ERROR_HOST_UNREACHABLE},
      {"network down behind the proxy", read(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE), {true, http, false, {}, 0},
       Kind::proxyUnavailable, "", G_IO_ERROR_NETWORK_UNREACHABLE},
      {"proxy name unknown", read(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND), {true, http, false, {}, 0},
       Kind::proxyUnavailable, "", G_RESOLVER_ERROR_NOT_FOUND},
      {"proxy name lookup broken", read(G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL), {true, http, false, {}, 0},
       Kind::proxyUnavailable, "", G_RESOLVER_ERROR_INTERNAL},
      {"connection lost, the proxy gone", read(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT),
       {true, http, false, {}, 0, false}, Kind::proxyUnavailable, "", G_IO_ERROR_PARTIAL_INPUT},
      {"connection closed, the proxy gone", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED),
       {true, https, false, {}, 0, false}, Kind::proxyUnavailable, "", G_IO_ERROR_CONNECTION_CLOSED},
      {"not connected, the proxy gone", read(G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED),
       {true, https, false, {}, 0, false}, Kind::proxyUnavailable, "", G_IO_ERROR_NOT_CONNECTED},
      {"connection lost, the proxy still there", read(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT),
       {true, http, false, {}, 0, true}, Kind::connectionLost, "", G_IO_ERROR_PARTIAL_INPUT},
      {"connection closed, the proxy still there", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED),
       {true, https, false, {}, 0, true}, Kind::connectionLost, "", G_IO_ERROR_CONNECTION_CLOSED},
      {"GIO's own proxy refusal", read(G_IO_ERROR, G_IO_ERROR_PROXY_AUTH_FAILED), {true, https, false, {}, 0},
       Kind::proxyUnavailable, "", G_IO_ERROR_PROXY_AUTH_FAILED},
      {"tunnel closed in the handshake, the proxy gone", read(G_TLS_ERROR, G_TLS_ERROR_EOF),
       {true, https, false, {}, 0, false}, Kind::proxyUnavailable, "", G_TLS_ERROR_EOF},
      {"tunnel closed in the handshake, the proxy still there", read(G_TLS_ERROR, G_TLS_ERROR_EOF),
       {true, https, false, {}, 0, true}, Kind::insecureConnection, "", G_TLS_ERROR_EOF},
      {"a bad certificate through the proxy stays one", read(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE),
       {true, https, false, {}, 0}, Kind::insecureConnection, "", G_TLS_ERROR_BAD_CERTIFICATE},
      {"a time-out through the proxy stays one", read(G_IO_ERROR, G_IO_ERROR_TIMED_OUT), {true, https, false, {}, 0},
       Kind::timedOut, "", G_IO_ERROR_TIMED_OUT},
      {"closed in the handshake, local tab", read(G_TLS_ERROR, G_TLS_ERROR_EOF), {false, https, false, {}, 0},
       Kind::insecureConnection, "", G_TLS_ERROR_EOF},
      {"connection lost, local tab", read(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT), {false, http, false, {}, 0},
       Kind::connectionLost, "", G_IO_ERROR_PARTIAL_INPUT},
      {"refused, local tab", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), {false, https, false, {}, 0},
       Kind::cannotConnect, "", G_IO_ERROR_CONNECTION_REFUSED},
      {"redirect loop without a cause", navigationErrorFrom(nullptr, std::nullopt), {false, http, false, {}, 20},
       Kind::tooManyRedirects, std::string(errordomain::kLoad), kLoadTooManyRedirects},
      {"redirect loop ended by WebKit", read(g_quark_from_static_string(""), 0), {false, http, false, {}, 20},
       Kind::tooManyRedirects, std::string(errordomain::kLoad), kLoadTooManyRedirects},
      {"redirect loop ended by libsoup", read(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_RESTARTS),
       {false, http, false, {}, 20}, Kind::tooManyRedirects, std::string(errordomain::kLoad), kLoadTooManyRedirects},
      {"libsoup's own redirect verdict", read(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS),
       {false, http, false, {}, 20}, Kind::tooManyRedirects, "", SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS},
      {"refused after many redirects", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), {false, http, false, {}, 20},
       Kind::cannotConnect, "", G_IO_ERROR_CONNECTION_REFUSED},
      {"few redirects", read(SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_RESTARTS), {false, http, false, {}, 3},
       Kind::unknown, "", SOUP_SESSION_ERROR_TOO_MANY_RESTARTS},
  };
  // In the redirect rows above, 20 redirects turn a missing error, an empty domain or libsoup's
  // too-many-restarts into tooManyRedirects in the load domain with kLoadTooManyRedirects.
  // libsoup's own redirect error keeps its domain and code, a refusal stays cannotConnect, and at
  // 3 redirects restarts remain unknown.
  for (const auto& c : cases) {
    auto failure = TabNavigationFailure::make(refineNavigationError(c.error, c.facts), c.facts.url);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, c.kind) << c.name;
    EXPECT_EQ(failure->domain, c.domain.empty() ? c.error.domain : c.domain) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
  }
  // A plain cancel on a proxied tab, or after many redirects, stays ignorable.
  EXPECT_FALSE(TabNavigationFailure::make(
      refineNavigationError(read(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED), {true, https}), std::nullopt));
  // A GIO cancel counts like WebKit's: even after 25 redirects it makes no failure.
  EXPECT_FALSE(TabNavigationFailure::make(
      refineNavigationError(read(G_IO_ERROR, G_IO_ERROR_CANCELLED), {false, http, false, {}, 25}), std::nullopt));
}

TEST(WebKitNavigationError, OnlyAConnectionThatBrokeAsksTheProxyWhetherItIsStillThere) {
  // Only the first two facts are given and every other field keeps its default, so no relay
  // status, refused credentials or earlier proxy answer settles the question; the kind of break
  // alone decides.
  const LoadFailureFacts proxied{true, Url::parse("https://site.example/")};
  struct Case {
    const char* name;
    NavigationError error;
    bool asks;
  };
  // Only the four ways an open connection breaks ask, a TLS EOF included. Refusals, unreachable
  // hosts or networks, unknown names, bad certificates and time-outs do not.
  const Case cases[] = {
      {"partial input", read(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT), true},
      {"connection closed", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED), true},
      {"not connected", read(G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED), true},
      {"closed in the TLS handshake", read(G_TLS_ERROR, G_TLS_ERROR_EOF), true},
      {"refused", read(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), false},
      {"host unreachable", read(G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE), false},
      {"network unreachable", read(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE), false},
      {"name unknown", read(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND), false},
      {"a bad certificate", read(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE), false},
      {"timed out", read(G_IO_ERROR, G_IO_ERROR_TIMED_OUT), false},
  };
  for (const auto& c : cases) EXPECT_EQ(needsProxyCheck(c.error, proxied), c.asks) << c.name;
}

}  // namespace
}  // namespace tamberlyne::browser::gtk
