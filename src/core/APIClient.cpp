/*
 * Sends requests built by the caller through the injected HttpTransport, classifies reply statuses
 * as APIError, and writes request and response dumps for the log. maskedURL cuts the query out
 * between '?' and '#' and rewrites every item whose decoded, trimmed, lowercased name is "key".
 * Failures are logged by host only. Non-fatal reports go to CrashReportingManager.
 */
#include "core/APIClient.h"

#include <glib.h>

#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::core {
namespace {

constexpr const char* kMask = "<redacted>";

std::string rule() {
  std::string out;
  // 49 copies of a heavy box-drawing line, used to frame each dump.
  for (int i = 0; i < 49; ++i) out += "━";
  return out;
}

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%XX" escapes and turns '+' into a space: "%4Bey" becomes "Key". A '%' without two hex
// digits after it is kept as it stands.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

std::string maskQuery(std::string_view query) {
  std::string out;
  std::size_t start = 0;
  // The `<=` gives one pass even for an empty query and an empty item after a trailing '&', so
  // "a=1&" comes back as "a=1&". The name is written back as it was encoded. An item "key" with no
  // '=' becomes "key=<redacted>".
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    const std::size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    if (start > 0) out += '&';
    if (toLowerAscii(trimWhitespaceAndNewlines(percentDecode(name))) == "key") {
      out.append(name);
      out += '=';
      out += kMask;
    } else {
      out.append(item);
    }
    start = end + 1;
  }
  return out;
}

bool isSensitiveHeader(const std::string& name) {
  const std::string lower = toLowerAscii(name);
  // Compared in lower case, so "Cookie" and "COOKIE" are both masked.
  return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie";
}

bool isValidUtf8(const std::string& text) {
  // Validates exactly size() bytes, so an embedded NUL does not end the check early.
  return g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr);
}

void reportNonFatal(APIError error) {
  CrashReportingManager::shared().recordNonFatal(
      NonFatalError{"APIError", static_cast<std::int64_t>(error), description(error), {}});
}

}  // namespace

APIClient& APIClient::shared() {
  // The transport is built first, so it is destroyed after the client that refers to it.
  static CurlHttpTransport transport;
  static APIClient client(transport);
  return client;
}

std::string APIClient::maskedURL(const std::string& url) {
  const std::size_t question = url.find('?');
  if (question == std::string::npos) return url;
  std::size_t hash = url.find('#', question);
  if (hash == std::string::npos) hash = url.size();
  return url.substr(0, question + 1) + maskQuery(std::string_view(url).substr(question + 1, hash - question - 1)) +
         url.substr(hash);
}

std::string APIClient::requestDump(const HttpRequest& request) {
  std::string out = rule() + "\n◆ REQUEST";
  out += "\n  Method  : " + (request.method.empty() ? std::string("?") : request.method);
  out += "\n  URL     : " + (request.url.empty() ? std::string("unknown") : maskedURL(request.url));
  if (!request.headers.empty()) {
    out += "\n  Headers : ";
    bool first = true;
    for (const auto& [name, value] : request.headers) {
      if (!first) out += ", ";
      first = false;
      out += name + ": " + (isSensitiveHeader(name) ? std::string(kMask) : value);
    }
  }
  // The request body is shown only when it is non-empty and valid UTF-8.
  if (!request.body.empty() && isValidUtf8(request.body)) out += "\n  Body    : " + request.body;
  return out;
}

std::string APIClient::responseDump(std::int64_t status, const std::string& bodyText) {
  // The body is never shown: the premium reply holds proxy passwords. Its size is enough to debug with.
  const std::string body =
      bodyText.empty() ? std::string("<empty>") : "<withheld, " + std::to_string(bodyText.size()) + " bytes>";
  return "◆ RESPONSE\n  Status  : " + std::to_string(status) + "\n  Body    : " + body + "\n" + rule();
}

void APIClient::logRequest(const HttpRequest& request) const { TB_LOG_INFO(requestDump(request)); }

void APIClient::logResponse(std::int64_t status, const std::string& bodyText) const {
  TB_LOG_INFO(responseDump(status, bodyText));
}

HttpResult APIClient::send(const HttpRequest& request) const {
  HttpResult result = transport_.perform(request);
  // A successful result passes through untouched. A failure without an error gets a generic one,
  // so the log line always has a message.
  if (result.ok()) return result;
  if (!result.error) result.error = HttpError{HttpErrorKind::other, "The request failed."};
  const auto parts = parseUrlParts(request.url);
  const bool hasHost = parts && !parts->host.empty();
  TB_LOG_WARNING("APIClient transport failure - " + (hasHost ? parts->host : std::string("?")) + " - " +
                 result.error->message);
  CrashReportingManager::shared().logBreadcrumb("api_transport_failure: " +
                                                (hasHost ? parts->host : std::string("unknown-host")));
  return result;
}

// Every reply with a status is dumped before it is classified, so 2xx replies are logged too.
std::optional<APIError> APIClient::validate(const HttpResponse& reply) const {
  // Status 0 means no HTTP status line was read.
  if (reply.status <= 0) {
    TB_LOG_ERROR("APIClient invalid response - not an HTTPURLResponse");
    reportNonFatal(APIError::invalidResponse);
    return APIError::invalidResponse;
  }
  // A body that is not UTF-8 counts as empty; only its size ever reaches the dump.
  const std::string bodyText = isValidUtf8(reply.body) ? trimWhitespaceAndNewlines(reply.body) : std::string();
  logResponse(reply.status, bodyText);

  const std::int64_t code = reply.status;
  const std::string codeText = std::to_string(code);
  if (code >= 200 && code <= 299) return std::nullopt;
  // Any of 401 to 499 counts as unauthorized, with no report: 404 returns unauthorized. 400, 1xx
  // and 3xx fall through to invalidResponse.
  if (code >= 401 && code <= 499) {
    TB_LOG_WARNING("APIClient unauthorized - HTTP " + codeText);
    return APIError::unauthorized;
  }
  if (code >= 500 && code <= 599) {
    TB_LOG_ERROR("APIClient server error - HTTP " + codeText);
    reportNonFatal(APIError::serverError);
    return APIError::serverError;
  }
  TB_LOG_ERROR("APIClient unexpected status - HTTP " + codeText);
  reportNonFatal(APIError::invalidResponse);
  return APIError::invalidResponse;
}

}  // namespace tamberlyne::core
