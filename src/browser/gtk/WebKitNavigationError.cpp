/*
 * Maps a WebKitGTK load error to the tab's NavigationError by looking up its GLib domain and code
 * in an ordered table. Each row names a domain by its quark function and an inclusive code range,
 * and carries the ending, failure kind and two flags the error takes on. The first matching row
 * wins, so each domain's specific codes come before its catch-all row. The domain text, code and
 * message are copied beside the meaning for the error page.
 */
#include "browser/gtk/WebKitNavigationError.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <array>
#include <limits>

namespace tamberlyne::browser::gtk {
namespace {

using Ending = NavigationError::Ending;
using Kind = NavigationFailureKind;

// What a row gives an error: its ending, its failure kind, and whether the peer connection or the
// HTTP layer is blamed; the defaults are an unknown plain failure with neither flag.
struct Meaning {
  Ending ending = Ending::failed;
  Kind kind = Kind::unknown;
  bool peerConnectionFailed = false;
  bool httpLayerGaveUp = false;
};

// The domain is held as its quark function rather than a GQuark because quarks are registered at
// run time and cannot sit in a constexpr table; meaningOf calls it for each row it checks. Both
// bounds are inclusive, so a row with equal bounds names a single code.
struct Row {
  GQuark (*domain)();
  gint firstCode;
  gint lastCode;
  Meaning meaning;
};

// Bounds spanning every gint: a row with them matches any code of its domain. For example a TLS
// EOF error meets the EOF row first and is a peer failure, while any other TLS error falls through
// to the catch-all row and is not.
constexpr gint kAnyFirst = std::numeric_limits<gint>::min();
constexpr gint kAnyLast = std::numeric_limits<gint>::max();

// Shorthands for the rows: a plain failure, one blamed on the peer connection, one at which the
// HTTP layer gave up, and a non-failure ending whose kind stays unknown.
constexpr Meaning failed(Kind kind) { return {Ending::failed, kind, false, false}; }
constexpr Meaning peerFailed(Kind kind) { return {Ending::failed, kind, true, false}; }
constexpr Meaning httpGaveUp(Kind kind) { return {Ending::failed, kind, false, true}; }
constexpr Meaning ended(Ending ending) { return {ending, Kind::unknown, false, false}; }

// Domain and code to meaning; the first match wins, no match is an unknown failure.
constexpr std::array<Row, 20> kRows{{
    {g_io_error_quark, G_IO_ERROR_CANCELLED, G_IO_ERROR_CANCELLED, ended(Ending::cancelled)},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, G_IO_ERROR_NETWORK_UNREACHABLE, peerFailed(Kind::offline)},
    // Partial input: the connection ended before the whole answer.
    {g_io_error_quark, G_IO_ERROR_PARTIAL_INPUT, G_IO_ERROR_PARTIAL_INPUT, peerFailed(Kind::connectionLost)},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_CLOSED, G_IO_ERROR_NOT_CONNECTED, peerFailed(Kind::connectionLost)},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, G_IO_ERROR_TIMED_OUT, failed(Kind::timedOut)},
    {g_io_error_quark, G_IO_ERROR_HOST_NOT_FOUND, G_IO_ERROR_HOST_NOT_FOUND, failed(Kind::hostNotFound)},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_REFUSED, G_IO_ERROR_CONNECTION_REFUSED, peerFailed(Kind::cannotConnect)},
    {g_io_error_quark, G_IO_ERROR_HOST_UNREACHABLE, G_IO_ERROR_HOST_UNREACHABLE, peerFailed(Kind::cannotConnect)},
    // GIO's own proxy errors: failed, authentication failed or needed, not allowed.
    {g_io_error_quark, G_IO_ERROR_PROXY_FAILED, G_IO_ERROR_PROXY_NOT_ALLOWED, peerFailed(Kind::unknown)},
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, G_RESOLVER_ERROR_TEMPORARY_FAILURE,
     peerFailed(Kind::hostNotFound)},
    {g_resolver_error_quark, kAnyFirst, kAnyLast, peerFailed(Kind::unknown)},
    // The peer closed in the middle of the handshake.
    {g_tls_error_quark, G_TLS_ERROR_EOF, G_TLS_ERROR_EOF, peerFailed(Kind::insecureConnection)},
    {g_tls_error_quark, kAnyFirst, kAnyLast, failed(Kind::insecureConnection)},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI,
     failed(Kind::invalidAddress)},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
     WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, ended(Ending::handedOver)},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
     failed(Kind::invalidAddress)},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, WEBKIT_NETWORK_ERROR_CANCELLED,
     ended(Ending::cancelled)},
    {webkit_media_error_quark, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD,
     ended(Ending::handedOver)},
    {soup_session_error_quark, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS,
     httpGaveUp(Kind::tooManyRedirects)},
    {soup_session_error_quark, kAnyFirst, kAnyLast, httpGaveUp(Kind::unknown)},
}};

// The domain's registered name, or an empty string for a null error, a zero domain or a quark
// without a string, so callers can always dereference the result.
const char* domainText(const GError* error) {
  const char* text = error && error->domain ? g_quark_to_string(error->domain) : nullptr;
  return text ? text : "";
}

// Walks kRows in order; an error in a known domain that no row covers, such as a GIO error code
// without a row of its own, is an unknown plain failure.
Meaning meaningOf(const GError* error) {
  // WebKit ends a redirect chain it finds too long with an error of an empty domain.
  if (!error || !*domainText(error)) return httpGaveUp(Kind::unknown);
  // A GResolverError with code G_RESOLVER_ERROR_NOT_FOUND lies in the first resolver row's range
  // and reads as hostNotFound with peerConnectionFailed set; the resolver catch-all only sees
  // codes outside that range.
  for (const auto& row : kRows)
    if (row.domain() == error->domain && error->code >= row.firstCode && error->code <= row.lastCode)
      return row.meaning;
  return failed(Kind::unknown);
}

}  // namespace

// Copies the looked-up meaning and the raw error fields into one value; a null error gives code 0
// and an empty domain and description, and the failing URL text passes through as given.
NavigationError navigationErrorFrom(const GError* error, std::optional<std::string> failingURLText) {
  const Meaning meaning = meaningOf(error);
  NavigationError result;
  result.ending = meaning.ending;
  result.kind = meaning.kind;
  result.peerConnectionFailed = meaning.peerConnectionFailed;
  result.httpLayerGaveUp = meaning.httpLayerGaveUp;
  result.domain = domainText(error);
  result.code = error ? error->code : 0;
  result.description = error && error->message ? error->message : "";
  result.failingURLText = std::move(failingURLText);
  return result;
}

}  // namespace tamberlyne::browser::gtk
