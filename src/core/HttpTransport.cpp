/*
 * Runs one blocking libcurl transfer per perform call. The address is parsed and its scheme
 * checked before any handle is made. The handle is then limited to https for the request and its
 * redirects, with verification, time and size limits and three callbacks. onBody and onHeader fill
 * one Transfer for the call, and onProgress reads a process-wide abort flag, so transfers on any
 * thread stop together. Cancellation and an oversized body are recognised before the remaining
 * libcurl codes are mapped to an HttpError kind.
 */
#include "core/HttpTransport.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <atomic>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/CurlUrl.h"
#include "core/Text.h"

namespace tamberlyne::core {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::atomic<bool> gAbortAll{false};

// A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; it is called only because
// NOPROGRESS is switched off below.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return gAbortAll.load() ? 1 : 0; }

struct Transfer {
  HttpResponse response;
  std::size_t limit = 0;
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // With a 1 MiB limit (1048576), 1048000 bytes already held and a 1000-byte chunk arriving, the
  // sum passes the limit and none of the chunk is kept.
  if (transfer->response.body.size() + bytes > transfer->limit) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer
  }
  transfer->response.body.append(data, bytes);
  return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // libcurl passes the status line and headers of every response, including those that redirect,
  // so clearing here leaves only the final response's headers.
  if (line.starts_with("HTTP/")) {
    transfer->response.headers.clear();  // a new response after a redirect
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer->response.headers.emplace_back(toLowerAscii(line.substr(0, colon)),
                                            trimWhitespaceAndNewlines(line.substr(colon + 1)));
  }
  return size * count;
}

HttpError errorFor(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {HttpErrorKind::timedOut, "The request timed out."};
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {HttpErrorKind::cannotConnect, "Could not connect to the server."};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return {HttpErrorKind::tlsFailure, "A secure connection to the server could not be made."};
    case CURLE_TOO_MANY_REDIRECTS:
      return {HttpErrorKind::tooManyRedirects, "Too many redirects."};
    case CURLE_FILESIZE_EXCEEDED:
      return {HttpErrorKind::bodyTooLarge, "The response is larger than allowed."};
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Redirects are limited to https below, so a redirect to any other scheme ends with this
      // code.
      return {HttpErrorKind::insecureScheme, "Redirect to an address that is not https."};
    default:
      return {HttpErrorKind::other, curl_easy_strerror(code)};
  }
}

}  // namespace

std::optional<UrlParts> parseUrlParts(const std::string& url) {
  CurlUrlPtr handle(curl_url());
  // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so an ftp address yields its parts and perform
  // refuses it as insecureScheme rather than invalidURL.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlText scheme, host;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
      curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return UrlParts{toLowerAscii(scheme.text), toLowerAscii(host.text)};
}

bool isLoopbackHost(const std::string& host) {
  if (host == "[::1]" || host == "::1") return true;
  // Only a literal address counts: a name, even "localhost", resolves wherever the resolver says.
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

void CurlHttpTransport::abortAllTransfers() { gAbortAll = true; }
void CurlHttpTransport::resumeTransfers() { gAbortAll = false; }

CurlHttpTransport::CurlHttpTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult CurlHttpTransport::perform(const HttpRequest& request) {
  const auto parts = parseUrlParts(request.url);
  if (!parts) return {std::nullopt, HttpError{HttpErrorKind::invalidURL, "The address is not a valid URL."}};
  // Plain http needs all three: the caller's permission, the http scheme and a literal loopback
  // host.
  const bool plainAllowed = request.allowLoopbackHttp && parts->scheme == "http" && isLoopbackHost(parts->host);
  if (parts->scheme != "https" && !plainAllowed) {
    return {std::nullopt, HttpError{HttpErrorKind::insecureScheme, "Only https addresses are allowed."}};
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {std::nullopt, HttpError{HttpErrorKind::other, "Could not start a request."}};
  Transfer transfer;
  transfer.limit = request.maxBodyBytes;

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    // Each header line is appended to the list that headers owns; the list is freed when perform
    // returns, after libcurl has used it.
    headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
  }
  if (request.ignoreCache) {
    headers.reset(curl_slist_append(headers.release(), "Cache-Control: no-cache"));
    headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));
  }

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // libcurl enforces the same scheme rule itself, and redirects may lead only to https.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plainAllowed ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
  // Keeps libcurl from using signals, which libcurl requires when transfers run on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // libcurl reads 0 as "no limit": a zero or negative time-out still gets the smallest real one.
  const long timeoutMs = std::max<long>(1, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");  // service traffic never goes through a tab's proxy settings
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Refuses a declared oversized body before reading it; onBody still bounds bodies of unknown length.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A POST always gets a body, even an empty one; other methods get one only when there is one.
    if (!request.body.empty() || request.method == "POST") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }

  // A request that starts after abortAllTransfers fails here without connecting.
  if (gAbortAll.load()) return {std::nullopt, HttpError{HttpErrorKind::cancelled, "The request was cancelled."}};
  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    return {std::nullopt, HttpError{HttpErrorKind::cancelled, "The request was cancelled."}};
  }
  // Checked before the libcurl code, because onBody's zero return surfaces from libcurl as a write
  // error.
  if (transfer.tooLarge) {
    return {std::nullopt, HttpError{HttpErrorKind::bodyTooLarge, "The response is larger than allowed."}};
  }
  if (code != CURLE_OK) return {std::nullopt, errorFor(code)};
  // The status is read only for completed transfers, so an HTTP status such as 404 still comes
  // back as a successful result.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    transfer.response.effectiveURL = effective;
  }
  return {std::move(transfer.response), std::nullopt};
}

}  // namespace tamberlyne::core
