#include <gtest/gtest.h>

#include "browser/LoadFailureFacts.h"
#include "browser/TabNavigationFailure.h"

namespace tamberlyne::browser {
namespace {

using Kind = TabNavigationFailure::Kind;

NavigationError error(std::string_view domain, std::int64_t code, std::optional<std::string> failing = std::nullopt,
                      std::shared_ptr<const NavigationError> underlying = nullptr) {
  return {std::string(domain), code, "description", std::move(failing), std::move(underlying)};
}

std::shared_ptr<const NavigationError> under(std::string_view domain, std::int64_t code,
                                             std::shared_ptr<const NavigationError> deeper = nullptr) {
  return std::make_shared<NavigationError>(error(domain, code, std::nullopt, std::move(deeper)));
}

TEST(TabNavigationFailure, IgnoresCancelsPolicyInterruptionsAndMediaHandOffs) {
  EXPECT_FALSE(TabNavigationFailure::make(error(errordomain::kWebKitNetwork, 302), std::nullopt));
  EXPECT_FALSE(TabNavigationFailure::make(error(errordomain::kGIO, 19), std::nullopt));
  EXPECT_FALSE(TabNavigationFailure::make(error(errordomain::kWebKitPolicy, 102), std::nullopt));
  EXPECT_FALSE(TabNavigationFailure::make(error(errordomain::kWebKitMedia, 204), std::nullopt));
  // The same codes in other domains are failures.
  EXPECT_TRUE(TabNavigationFailure::make(error(errordomain::kWebKitPolicy, 302), std::nullopt));
  EXPECT_TRUE(TabNavigationFailure::make(error(errordomain::kWebKitNetwork, 102), std::nullopt));
  EXPECT_TRUE(TabNavigationFailure::make(error(errordomain::kGIO, 204), std::nullopt));
}

TEST(TabNavigationFailure, ClassifiesByDomainAndCode) {
  struct Case {
    NavigationError error;
    Kind kind;
  };
  const Case cases[] = {
      {error(errordomain::kGIO, 38), Kind::offline},
      {error(errordomain::kGIO, 34), Kind::connectionLost},
      {error(errordomain::kGIO, 44), Kind::connectionLost},
      {error(errordomain::kGIO, 45), Kind::connectionLost},
      {error(errordomain::kGIO, 24), Kind::timedOut},
      {error(errordomain::kWebKitNetwork, -1001), Kind::timedOut},
      {error(errordomain::kResolver, 0), Kind::hostNotFound},
      {error(errordomain::kResolver, 1), Kind::hostNotFound},
      {error(errordomain::kResolver, 2), Kind::unknown},
      {error(errordomain::kGIO, 28), Kind::hostNotFound},
      {error(errordomain::kGIO, 39), Kind::cannotConnect},
      {error(errordomain::kGIO, 37), Kind::cannotConnect},
      {error(errordomain::kTLS, 2), Kind::insecureConnection},
      {error(errordomain::kTLS, -5), Kind::insecureConnection},
      {error(errordomain::kWebKitPolicy, 101), Kind::invalidAddress},
      {error(errordomain::kWebKitPolicy, 100), Kind::unknown},
      {error(errordomain::kWebKitNetwork, 301), Kind::invalidAddress},
      {error(errordomain::kWebKitNetwork, 300), Kind::unknown},
      {error(errordomain::kSoupSession, 2), Kind::tooManyRedirects},
      {error(errordomain::kSoupSession, 0), Kind::unknown},
      {error(errordomain::kProxy, 307), Kind::proxyUnavailable},
      {error(errordomain::kProxy, 302), Kind::unknown},
      {error(errordomain::kProxy, 308), Kind::unknown},
      {error("", 0), Kind::unknown},
      // The underlying proxy error wins over the outer kind, one level deep only.
      {error(errordomain::kGIO, 38, std::nullopt, under(errordomain::kProxy, 310)), Kind::proxyUnavailable},
      {error(errordomain::kGIO, 38, std::nullopt, under(errordomain::kProxy, 308)), Kind::offline},
      {error(errordomain::kGIO, 38, std::nullopt, under(errordomain::kGIO, 1, under(errordomain::kProxy, 306))),
       Kind::offline},
  };
  for (const auto& c : cases) {
    auto failure = TabNavigationFailure::make(c.error, std::nullopt);
    ASSERT_TRUE(failure) << c.error.domain << " " << c.error.code;
    EXPECT_EQ(failure->kind, c.kind) << c.error.domain << " " << c.error.code << " -> " << toString(failure->kind);
    EXPECT_EQ(failure->domain, c.error.domain);  // always the outer error's
    EXPECT_EQ(failure->code, c.error.code);
  }
}

TEST(TabNavigationFailure, FailingURLComesFromTheErrorElseTheStart) {
  const auto start = Url::parse("https://start.example/");
  EXPECT_EQ(TabNavigationFailure::make(error(errordomain::kGIO, 39, "https://failing.example/"), start)->failingURL,
            Url::parse("https://failing.example/"));
  EXPECT_EQ(TabNavigationFailure::make(error(errordomain::kGIO, 39), start)->failingURL, start);
  EXPECT_EQ(TabNavigationFailure::make(error(errordomain::kGIO, 39, "not a url"), start)->failingURL, start);
  EXPECT_EQ(TabNavigationFailure::make(error(errordomain::kGIO, 39), std::nullopt)->failingURL, std::nullopt);

  auto a = *TabNavigationFailure::make(error(errordomain::kGIO, 39), Url::parse("https://a.example/"));
  auto b = *TabNavigationFailure::make(error(errordomain::kGIO, 39), Url::parse("https://b.example/"));
  EXPECT_NE(a, b);
}

TEST(LoadFailureFacts, RestatesProxyAndRedirectFailures) {
  const auto https = Url::parse("https://site.example/");
  const auto http = Url::parse("http://site.example/");
  struct Case {
    const char* name;
    NavigationError error;
    LoadFailureFacts facts;
    Kind kind;
    std::string domain;
    std::int64_t code;
  };
  const Case cases[] = {
      {"refused tunnel", error(errordomain::kWebKitPolicy, 102), {true, https, false, 403, 0},
       Kind::proxyUnavailable, std::string(errordomain::kProxy), 311},
      {"the relay could not reach the proxy", error(errordomain::kWebKitPolicy, 102), {true, http, false, 502, 0},
       Kind::proxyUnavailable, std::string(errordomain::kProxy), 311},
      {"tunnel refused for the credentials", error(errordomain::kWebKitPolicy, 102), {true, https, false, 407, 0},
       Kind::proxyUnavailable, std::string(errordomain::kProxy), 307},
      {"tunnel refused for the credentials with 401", error(errordomain::kWebKitPolicy, 102),
       {true, https, false, 401, 0}, Kind::proxyUnavailable, std::string(errordomain::kProxy), 307},
      {"refused credentials", error(errordomain::kWebKitNetwork, 302), {true, https, true, {}, 0},
       Kind::proxyUnavailable, std::string(errordomain::kProxy), 307},
      {"dead proxy, https", error(errordomain::kGIO, 39), {true, https, false, {}, 0}, Kind::proxyUnavailable,
       std::string(errordomain::kGIO), 39},
      {"dead proxy, http", error(errordomain::kGIO, 39), {true, http, false, {}, 0}, Kind::proxyUnavailable,
       std::string(errordomain::kGIO), 39},
      {"proxy name unknown", error(errordomain::kResolver, 0), {true, http, false, {}, 0},
       Kind::proxyUnavailable, std::string(errordomain::kResolver), 0},
      {"connection lost through the proxy", error(errordomain::kGIO, 34), {true, http, false, {}, 0},
       Kind::proxyUnavailable, std::string(errordomain::kGIO), 34},
      {"connection closed through the proxy", error(errordomain::kGIO, 44), {true, https, false, {}, 0},
       Kind::proxyUnavailable, std::string(errordomain::kGIO), 44},
      {"tunnel closed in the handshake", error(errordomain::kTLS, 6), {true, https, false, {}, 0},
       Kind::proxyUnavailable, std::string(errordomain::kTLS), 6},
      {"a bad certificate through the proxy stays one", error(errordomain::kTLS, 2), {true, https, false, {}, 0},
       Kind::insecureConnection, std::string(errordomain::kTLS), 2},
      {"connection lost, local tab", error(errordomain::kGIO, 34), {false, http, false, {}, 0},
       Kind::connectionLost, std::string(errordomain::kGIO), 34},
      {"refused, local tab", error(errordomain::kGIO, 39), {false, https, false, {}, 0}, Kind::cannotConnect,
       std::string(errordomain::kGIO), 39},
      {"redirect loop", error("", 0), {false, http, false, {}, 20}, Kind::tooManyRedirects,
       std::string(errordomain::kSoupSession), 2},
      {"few redirects", error("", 0), {false, http, false, {}, 3}, Kind::unknown, "", 0},
  };
  for (const auto& c : cases) {
    auto refined = refineNavigationError(c.error, c.facts);
    auto failure = TabNavigationFailure::make(refined, c.facts.url);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, c.kind) << c.name;
    EXPECT_EQ(failure->domain, c.domain) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
  }
  // The underlying proxy code tells which kind of proxy the tab could not reach.
  EXPECT_EQ(refineNavigationError(error(errordomain::kGIO, 39), {true, https}).underlying->code, 310);
  EXPECT_EQ(refineNavigationError(error(errordomain::kGIO, 39), {true, http}).underlying->code, 306);
  // A plain cancel on a proxied tab stays ignorable.
  EXPECT_FALSE(TabNavigationFailure::make(
      refineNavigationError(error(errordomain::kWebKitNetwork, 302), {true, https}), std::nullopt));
}

}  // namespace
}  // namespace tamberlyne::browser
