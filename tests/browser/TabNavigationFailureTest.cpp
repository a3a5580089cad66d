/*
 * Checks how an engine's NavigationError becomes a TabNavigationFailure. make drops cancelled and
 * handed-over endings, keeps kind, domain and code of any other, and takes the failing URL from
 * the error's text or else from the start URL. Each helper builds an error in the fake engine's
 * domain and sets one flag or ending on it. In the tables, refineNavigationError first restates
 * the error from LoadFailureFacts and then make turns it into the failure the tab shows.
 * needsProxyCheck separately decides whether a broken connection needs the proxy's word.
 */
#include <gtest/gtest.h>

#include "browser/LoadFailureFacts.h"
#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {
namespace {

using Kind = TabNavigationFailure::Kind;
using Ending = NavigationError::Ending;

// Engine errors as an engine adapter reads them. The domain and codes are the fake engine's: the neutral layer only
// carries them to the error page.
NavigationError failed(Kind kind, std::int64_t code = 1, std::optional<std::string> failing = std::nullopt) {
  // The ending is left at its default, which every caller below treats as a failure, since make
  // keeps each error built here.
  return {.kind = kind, .domain = "fake-engine-error", .code = code, .description = "description",
          .failingURLText = std::move(failing)};
}
// On a proxied tab this flag is what lets refineNavigationError blame the proxy:
// failed(insecureConnection) stays insecure, while peerFailed of the same kind becomes
// proxyUnavailable once the proxy is gone.
NavigationError peerFailed(Kind kind, std::int64_t code = 1) {
  auto error = failed(kind, code);
  error.peerConnectionFailed = true;
  return error;
}
// With a high redirect count in the facts, this flag lets refineNavigationError restate an unknown
// error as tooManyRedirects.
NavigationError httpGaveUp(Kind kind, std::int64_t code = 1) {
  auto error = failed(kind, code);
  error.httpLayerGaveUp = true;
  return error;
}
// The kind is unknown because only the ending matters here: cancelled and handedOver make no
// failure.
NavigationError ended(Ending ending, std::int64_t code = 1) {
  auto error = failed(Kind::unknown, code);
  error.ending = ending;
  return error;
}

TEST(TabNavigationFailure, IgnoresCancelsAndHandOversAndKeepsWhatTheEngineSaidOfFailures) {
  EXPECT_FALSE(TabNavigationFailure::make(ended(Ending::cancelled), std::nullopt));
  EXPECT_FALSE(TabNavigationFailure::make(ended(Ending::handedOver), std::nullopt));
  // Without facts neither flag changes anything: every kind comes out as it went in, with the fake
  // domain and the code, zero and negative codes included.
  for (auto kind : {Kind::offline, Kind::connectionLost, Kind::timedOut, Kind::hostNotFound, Kind::cannotConnect,
                    Kind::proxyUnavailable, Kind::insecureConnection, Kind::invalidAddress, Kind::tooManyRedirects,
                    Kind::unknown}) {
    for (const auto& error : {failed(kind, -7), peerFailed(kind, 39), httpGaveUp(kind, 0)}) {
      auto failure = TabNavigationFailure::make(error, std::nullopt);
      ASSERT_TRUE(failure) << toString(kind);
      EXPECT_EQ(failure->kind, kind) << toString(kind);
      EXPECT_EQ(failure->domain, "fake-engine-error");
      EXPECT_EQ(failure->code, error.code);
    }
  }
}

TEST(TabNavigationFailure, FailingURLComesFromTheErrorElseTheStart) {
  const auto start = Url::parse("https://start.example/");
  // A failing text that parses wins over the start URL.
  EXPECT_EQ(TabNavigationFailure::make(failed(Kind::cannotConnect, 39, "https://failing.example/"), start)->failingURL,
            Url::parse("https://failing.example/"));
  EXPECT_EQ(TabNavigationFailure::make(failed(Kind::cannotConnect), start)->failingURL, start);
  // Unparsable failing text falls back to the start URL, not to nothing.
  EXPECT_EQ(TabNavigationFailure::make(failed(Kind::cannotConnect, 39, "not a url"), start)->failingURL, start);
  // With neither URL the failure is still made, just without a failing URL.
  EXPECT_EQ(TabNavigationFailure::make(failed(Kind::cannotConnect), std::nullopt)->failingURL, std::nullopt);

  auto a = *TabNavigationFailure::make(failed(Kind::cannotConnect), Url::parse("https://a.example/"));
  auto b = *TabNavigationFailure::make(failed(Kind::cannotConnect), Url::parse("https://b.example/"));
  // Equal in kind, domain and code, the two differ only in failing URL, so equality takes that
  // field into account.
  EXPECT_NE(a, b);
}

TEST(LoadFailureFacts, RestatesProxyAndRedirectFailures) {
  const auto https = Url::parse("https://site.example/");
  const auto http = Url::parse("http://site.example/");
  const std::string engine = "fake-engine-error";
  const std::string proxy(errordomain::kProxy);
  const std::string load(errordomain::kLoad);
  // The facts are written positionally. By the case names they read: proxied tab, URL, credentials
  // refused, a status the relay answered with, a redirect count, and whether the proxy was found
  // still there.
  struct Case {
    const char* name;
    NavigationError error;
    LoadFailureFacts facts;
    Kind kind;
    std::string domain;
    std::int64_t code;
  };
  // On a proxied tab, a hand-over with status 403 or 502 becomes proxyUnavailable in the proxy
  // domain with code 311, and one with 407 or 401 gives 307. A cancel with refused credentials
  // also gives 307, although a plain cancel makes nothing. A peer failure becomes proxyUnavailable
  // but keeps the engine's domain and code. For a lost connection or a cut handshake that holds
  // only while the proxy is gone; a refusal is restated either way. Without the peer flag, or on a
  // local tab, the kind stays.
  const Case cases[] = {
      {"refused tunnel", ended(Ending::handedOver), {true, https, false, 403, 0}, Kind::proxyUnavailable, proxy, 311},
      {"the relay could not reach the proxy", ended(Ending::handedOver), {true, http, false, 502, 0},
       Kind::proxyUnavailable, proxy, 311},
      {"tunnel refused for the credentials", ended(Ending::handedOver), {true, https, false, 407, 0},
       Kind::proxyUnavailable, proxy, 307},
      {"tunnel refused for the credentials with 401", ended(Ending::handedOver), {true, https, false, 401, 0},
       Kind::proxyUnavailable, proxy, 307},
      {"refused credentials", ended(Ending::cancelled), {true, https, true, {}, 0}, Kind::proxyUnavailable, proxy,
       307},
      {"dead proxy, https", peerFailed(Kind::cannotConnect, 39), {true, https, false, {}, 0}, Kind::proxyUnavailable,
       engine, 39},
      {"dead proxy, http", peerFailed(Kind::cannotConnect, 39), {true, http, false, {}, 0}, Kind::proxyUnavailable,
       engine, 39},
      {"proxy name unknown", peerFailed(Kind::hostNotFound, 0), {true, http, false, {}, 0}, Kind::proxyUnavailable,
       engine, 0},
      {"connection lost, the proxy gone", peerFailed(Kind::connectionLost, 34), {true, http, false, {}, 0, false},
       Kind::proxyUnavailable, engine, 34},
      {"proxy closed in the handshake, the proxy gone", peerFailed(Kind::insecureConnection, 6),
       {true, https, false, {}, 0, false}, Kind::proxyUnavailable, engine, 6},
      {"connection lost, the proxy still there: the site hung up", peerFailed(Kind::connectionLost, 34),
       {true, http, false, {}, 0, true}, Kind::connectionLost, engine, 34},
      {"connection closed, the proxy still there", peerFailed(Kind::connectionLost, 44),
       {true, https, false, {}, 0, true}, Kind::connectionLost, engine, 44},
      {"handshake cut, the proxy still there", peerFailed(Kind::insecureConnection, 6),
       {true, https, false, {}, 0, true}, Kind::insecureConnection, engine, 6},
      {"the relay gone: refused even after the proxy answered", peerFailed(Kind::cannotConnect, 39),
       {true, https, false, {}, 0, true}, Kind::proxyUnavailable, engine, 39},
      {"a bad certificate through the proxy stays one", failed(Kind::insecureConnection, 2),
       {true, https, false, {}, 0}, Kind::insecureConnection, engine, 2},
      {"a site's name unknown through the proxy stays unknown", failed(Kind::hostNotFound, 28),
       {true, https, false, {}, 0}, Kind::hostNotFound, engine, 28},
      {"connection lost, local tab", peerFailed(Kind::connectionLost, 34), {false, http, false, {}, 0},
       Kind::connectionLost, engine, 34},
      {"refused, local tab", peerFailed(Kind::cannotConnect, 39), {false, https, false, {}, 0}, Kind::cannotConnect,
       engine, 39},
      {"redirect loop", httpGaveUp(Kind::unknown, 0), {false, http, false, {}, 20}, Kind::tooManyRedirects, load,
       kLoadTooManyRedirects},
      {"the engine's own redirect verdict keeps its code", httpGaveUp(Kind::tooManyRedirects, 2),
       {false, http, false, {}, 20}, Kind::tooManyRedirects, engine, 2},
      {"few redirects", httpGaveUp(Kind::unknown, 0), {false, http, false, {}, 3}, Kind::unknown, engine, 0},
      {"a failure of another layer after many redirects", peerFailed(Kind::cannotConnect, 39),
       {false, http, false, {}, 20}, Kind::cannotConnect, engine, 39},
  };
  // In the redirect rows, an unknown give-up after 20 redirects becomes tooManyRedirects in the
  // load domain with kLoadTooManyRedirects. The engine's own tooManyRedirects verdict keeps its
  // code, 3 redirects change nothing, and an error without the give-up flag is not restated.
  for (const auto& c : cases) {
    auto refined = refineNavigationError(c.error, c.facts);
    auto failure = TabNavigationFailure::make(refined, c.facts.url);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, c.kind) << c.name;
    EXPECT_EQ(failure->domain, c.domain) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
  }
  // A plain cancel or hand-off on a proxied tab, or a cancel after many redirects, stays ignorable.
  EXPECT_FALSE(TabNavigationFailure::make(refineNavigationError(ended(Ending::cancelled), {true, https}), std::nullopt));
  EXPECT_FALSE(
      TabNavigationFailure::make(refineNavigationError(ended(Ending::handedOver), {true, https}), std::nullopt));
  // The cancelled ending outweighs both the give-up flag and 25 redirects.
  auto cancelledAfterRedirects = ended(Ending::cancelled);
  cancelledAfterRedirects.httpLayerGaveUp = true;
  EXPECT_FALSE(TabNavigationFailure::make(
      refineNavigationError(cancelledAfterRedirects, {false, http, false, {}, 25}), std::nullopt));
}

TEST(LoadFailureFacts, OnlyABrokenConnectionOfAProxiedTabNeedsTheProxysWord) {
  const auto https = Url::parse("https://site.example/");
  struct Case {
    const char* name;
    NavigationError error;
    LoadFailureFacts facts;
    bool needed;
  };
  // A check is wanted only for a lost connection or cut handshake with the peer flag on a proxied
  // tab, and only while nothing has settled it yet. A relay status (502), refused credentials or a
  // proxy that already answered each rule it out.
  const Case cases[] = {
      {"partial input", peerFailed(Kind::connectionLost, 34), {true, https}, true},
      {"connection closed", peerFailed(Kind::connectionLost, 44), {true, https}, true},
      {"TLS peer gone in the handshake", peerFailed(Kind::insecureConnection, 6), {true, https}, true},
      {"refused: the relay itself is gone", peerFailed(Kind::cannotConnect, 39), {true, https}, false},
      {"no network", peerFailed(Kind::offline, 38), {true, https}, false},
      {"a bad certificate", failed(Kind::insecureConnection, 2), {true, https}, false},
      {"the relay already said the proxy failed", peerFailed(Kind::connectionLost, 34), {true, https, false, 502},
       false},
      {"the credentials were refused", peerFailed(Kind::connectionLost, 34), {true, https, true}, false},
      {"the proxy already answered", peerFailed(Kind::connectionLost, 34), {true, https, false, {}, 0, true}, false},
      {"a local tab", peerFailed(Kind::connectionLost, 34), {false, https}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(needsProxyCheck(c.error, c.facts), c.needed) << c.name;
}

}  // namespace
}  // namespace tamberlyne::browser
