#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamberlyne::core {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::chrono::milliseconds timeout{60'000};
  std::size_t maxBodyBytes = 4 * 1024 * 1024;
  bool followRedirects = true;  // redirects are followed to https addresses only
  bool ignoreCache = false;     // asks caches on the way not to answer from storage
  // Plain http is refused except to loopback hosts, and only when the caller allows it (tests, the demo).
  bool allowLoopbackHttp = false;
  // Extra certificate authority to trust (tests with their own certificate); verification stays on.
  std::string caFile;
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names in lower case
  std::string body;
  std::string effectiveURL;
};

enum class HttpErrorKind { invalidURL, insecureScheme, timedOut, cannotConnect, tlsFailure, bodyTooLarge,
                           tooManyRedirects, cancelled, other };

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::other;
  std::string message;  // never holds the request's query or body
};

struct HttpResult {
  std::optional<HttpResponse> response;
  std::optional<HttpError> error;
  bool ok() const { return response.has_value(); }
};

// A request that failed before any answer, for the reason given.
inline HttpResult failedRequest(std::string message) {
  return {std::nullopt, HttpError{HttpErrorKind::other, std::move(message)}};
}

// Blocking HTTP; call it off the main thread. TLS certificates and host names are always verified.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResult perform(const HttpRequest& request) = 0;
};

class CurlHttpTransport final : public HttpTransport {
 public:
  CurlHttpTransport();
  HttpResult perform(const HttpRequest& request) override;

  // Ends every transfer in flight at once (they fail as cancelled), and every later one before it starts: called at
  // shutdown so that joining worker threads never waits for a slow server.
  static void abortAllTransfers();
  // Lets transfers run again after an abort (tests).
  static void resumeTransfers();
};

// Scheme and host of an address, lower-cased; none when it does not parse as an absolute URL with a host.
struct UrlParts {
  std::string scheme;
  std::string host;
  bool operator==(const UrlParts&) const = default;
};
std::optional<UrlParts> parseUrlParts(const std::string& url);
// Literal loopback addresses only (127.x.x.x, ::1); no name counts, not even "localhost".
bool isLoopbackHost(const std::string& host);

}  // namespace tamberlyne::core
