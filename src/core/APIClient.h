#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/APIError.h"
#include "core/HttpTransport.h"

namespace tamberlyne::core {

// The thin layer between the program and the maker's service. It sends a request its caller built completely,
// reports transport failures, classifies the reply's status and writes debug dumps. It keeps no state of its own
// and may be used from any thread; `send` blocks, so callers run it off the main loop.
class APIClient {
 public:
  explicit APIClient(HttpTransport& transport) : transport_(transport) {}

  // The process's client over libcurl, made on first use and kept for the whole run.
  static APIClient& shared();

  // Dumps the request at info level with the account key masked.
  void logRequest(const HttpRequest& request) const;
  // Performs the request; a transport failure leaves a warning and a breadcrumb naming only the host.
  HttpResult send(const HttpRequest& request) const;
  // None when the status is 2xx; otherwise the error, after its log line and (except unauthorized) a non-fatal report.
  std::optional<APIError> validate(const HttpResponse& reply) const;
  void logResponse(std::int64_t status, const std::string& bodyText) const;

  // The dump texts. Neither ever shows the "Key" query value or a response body: bodies carry proxy passwords.
  static std::string requestDump(const HttpRequest& request);
  static std::string responseDump(std::int64_t status, const std::string& bodyText);
  // The address with the value of every "Key" query item (name compared after decoding, without case) replaced.
  static std::string maskedURL(const std::string& url);

 private:
  HttpTransport& transport_;
};

}  // namespace tamberlyne::core
