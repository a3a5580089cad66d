// The error page's texts for every kind of failure, through a proxy and without one.
#include <gtest/gtest.h>

#include "browser/NavigationErrorPresentation.h"

namespace tamberlyne::browser {
namespace {

using Kind = TabNavigationFailure::Kind;

// The fixed engine domain and code 101 make every expected diagnostic "fake-engine-error 101"; the
// default URL supplies the host shop.example used in the messages.
TabNavigationFailure failure(Kind kind, std::optional<std::string> url = "https://shop.example/cart") {
  return {kind, url ? Url::parse(*url) : std::nullopt, "fake-engine-error", 101};
}

// Each kind is checked both unproxied and proxied; the table expects only the suggestion to change
// between them.
TEST(NavigationErrorPresentationTest, EveryKindWithAndWithoutAProxy) {
  struct Case {
    Kind kind;
    std::string symbol;
    std::string title;
    std::string message;
    // nullopt here means the page is expected to show no suggestion.
    std::optional<std::string> localSuggestion;
    std::optional<std::string> proxiedSuggestion;
  };
  // Taken from the library's own constants, so these two texts are checked by identity rather than
  // wording.
  const std::string proxySuggestion = kProxySuggestion;
  const std::string plain = kPlainConnectionSuggestion;
  // The insecure-connection case expects this same text with or without a proxy.
  const std::string dateTime = "Make sure your computer's date and time are correct, or try again later.";
  const std::vector<Case> cases{
      {Kind::offline, "wifi.slash", "You're not connected to the internet",
       "Check your Wi-Fi or network cable, then try again.", std::nullopt, std::nullopt},
      {Kind::connectionLost, "network.slash", "The network connection was lost",
       "The connection to shop.example was interrupted while the page was loading.", plain, proxySuggestion},
      {Kind::timedOut, "network.slash", "This site took too long to respond", "shop.example didn't respond in time.",
       plain, proxySuggestion},
      {Kind::hostNotFound, "network.slash", "This site can't be reached",
       "The server address for shop.example couldn't be found.", plain, proxySuggestion},
      {Kind::cannotConnect, "network.slash", "This site can't be reached", "shop.example refused the connection.",
       plain, proxySuggestion},
      {Kind::proxyUnavailable, "shield.slash", "Couldn't connect through the proxy",
       "Tamberlyne couldn't reach shop.example through the current proxy.", plain, proxySuggestion},
      {Kind::insecureConnection, "lock.slash", "A secure connection can't be established",
       "Tamberlyne couldn't verify a secure connection to shop.example.", dateTime, dateTime},
      {Kind::invalidAddress, "exclamationmark.triangle", "This web address isn't valid",
       "The address may be mistyped, or it uses a format Tamberlyne can't open.", std::nullopt, std::nullopt},
      {Kind::tooManyRedirects, "exclamationmark.triangle", "This page isn't working",
       "shop.example redirected you too many times.", std::nullopt, std::nullopt},
      {Kind::unknown, "exclamationmark.triangle", "This page couldn't be loaded",
       "Something went wrong while loading shop.example.", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Labels any failure with the kind, since all kinds share these assertions.
    SCOPED_TRACE(toString(c.kind));
    for (const bool proxied : {false, true}) {
      const auto p = errorPresentation(failure(c.kind), proxied);
      EXPECT_EQ(p.symbolName, c.symbol);
      EXPECT_EQ(p.title, c.title);
      EXPECT_EQ(p.message, c.message);
      // For connectionLost, unproxied expects the plain connection text and proxied the proxy
      // text; offline expects none either way.
      EXPECT_EQ(p.suggestion, proxied ? c.proxiedSuggestion : c.localSuggestion);
      EXPECT_EQ(p.diagnosticCode, "fake-engine-error 101");
    }
  }
}

TEST(NavigationErrorPresentationTest, HostTextAndDiagnosticCode) {
  // With no URL the message falls back to "this site" in place of a host.
  EXPECT_EQ(errorPresentation(failure(Kind::timedOut, std::nullopt), false).message,
            "this site didn't respond in time.");
  // A URL without a host, such as about:blank, takes the same fallback.
  EXPECT_EQ(errorPresentation(failure(Kind::timedOut, "about:blank"), false).message,
            "this site didn't respond in time.");
  // A negative code is printed with its sign, joined to the domain by one space.
  TabNavigationFailure negative{Kind::timedOut, std::nullopt, "tamberlyne-proxy-error", -1001};
  EXPECT_EQ(errorPresentation(negative, true).diagnosticCode, "tamberlyne-proxy-error -1001");
}

}  // namespace
}  // namespace tamberlyne::browser
