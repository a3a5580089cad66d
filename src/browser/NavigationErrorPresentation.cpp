/*
 * Turns a tab's navigation failure into the texts of its error page. `errorPresentation` looks up
 * the failure's kind in a fixed table for the symbol, title and kind of suggestion, builds the
 * message with `errorMessage`, and picks the suggestion text, which for connection-type kinds
 * depends on whether the tab is proxied. The diagnostic code is built from the failure's domain
 * and code.
 */
#include "browser/NavigationErrorPresentation.h"

#include <iterator>

namespace tamberlyne::browser {

using Kind = TabNavigationFailure::Kind;

// Every kind but `unknown` returns from its own case. `unknown`, or any value the switch does not
// list, falls through to the generic message after the switch.
std::string errorMessage(Kind kind, const std::string& host) {
  switch (kind) {
    case Kind::offline: return "Check your Wi-Fi or network cable, then try again.";
    case Kind::connectionLost:
      return "The connection to " + host + " was interrupted while the page was loading.";
    case Kind::timedOut: return host + " didn't respond in time.";
    case Kind::hostNotFound: return "The server address for " + host + " couldn't be found.";
    case Kind::cannotConnect: return host + " refused the connection.";
    case Kind::proxyUnavailable: return "Tamberlyne couldn't reach " + host + " through the current proxy.";
    case Kind::insecureConnection: return "Tamberlyne couldn't verify a secure connection to " + host + ".";
    case Kind::invalidAddress:
      return "The address may be mistyped, or it uses a format Tamberlyne can't open.";
    case Kind::tooManyRedirects: return host + " redirected you too many times.";
    case Kind::unknown: break;
  }
  return "Something went wrong while loading " + host + ".";
}

namespace {

enum class Suggestion { none, connection, dateAndTime };

// One row per kind. `symbolName` and `title` are copied into the page as they stand; `suggestion`
// only chooses which suggestion text `errorPresentation` fills in.
struct KindTexts {
  Kind kind;
  const char* symbolName;
  const char* title;
  Suggestion suggestion;
};

// The symbol, title and suggestion of each kind, in the order of the kinds.
constexpr KindTexts kKindTexts[] = {
    {Kind::offline, "wifi.slash", "You're not connected to the internet", Suggestion::none},
    {Kind::connectionLost, "network.slash", "The network connection was lost", Suggestion::connection},
    {Kind::timedOut, "network.slash", "This site took too long to respond", Suggestion::connection},
    {Kind::hostNotFound, "network.slash", "This site can't be reached", Suggestion::connection},
    {Kind::cannotConnect, "network.slash", "This site can't be reached", Suggestion::connection},
    {Kind::proxyUnavailable, "shield.slash", "Couldn't connect through the proxy", Suggestion::connection},
    {Kind::insecureConnection, "lock.slash", "A secure connection can't be established", Suggestion::dateAndTime},
    {Kind::invalidAddress, "exclamationmark.triangle", "This web address isn't valid", Suggestion::none},
    {Kind::tooManyRedirects, "exclamationmark.triangle", "This page isn't working", Suggestion::none},
    {Kind::unknown, "exclamationmark.triangle", "This page couldn't be loaded", Suggestion::none},
};

// Linear search over the table. A kind with no row gets the last row, so `unknown` must stay last
// for it to act as the fallback.
const KindTexts& textsFor(Kind kind) {
  for (const auto& texts : kKindTexts)
    if (texts.kind == kind) return texts;
  return kKindTexts[std::size(kKindTexts) - 1];
}

}  // namespace

NavigationErrorPresentation errorPresentation(const TabNavigationFailure& failure, bool isProxied) {
  std::string host = "this site";
  // The host is only replaced when the failure has a URL and that URL has a host; otherwise the
  // message reads "this site".
  if (failure.failingURL && failure.failingURL->host()) host = *failure.failingURL->host();
  const KindTexts& texts = textsFor(failure.kind);

  NavigationErrorPresentation p;
  p.symbolName = texts.symbolName;
  p.title = texts.title;
  p.message = errorMessage(failure.kind, host);
  switch (texts.suggestion) {
    case Suggestion::none: break;
    // A proxied tab is pointed at Burn IP and Reload, and any other tab at its own connection.
    // Only these connection-type kinds show it; `none` leaves `suggestion` empty.
    case Suggestion::connection: p.suggestion = isProxied ? kProxySuggestion : kPlainConnectionSuggestion; break;
    case Suggestion::dateAndTime:
      p.suggestion = "Make sure your computer's date and time are correct, or try again later.";
      break;
  }
  // A failure in domain D with code 311 gives "D 311".
  p.diagnosticCode = failure.domain + " " + std::to_string(failure.code);
  return p;
}

}  // namespace tamberlyne::browser
