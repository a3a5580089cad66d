/*
 * Builds the GET request for the premium handler. The base address is checked, its path is
 * extended by kPremiumHandlerPath through libcurl's URL API, and its query and fragment are
 * dropped. A query is then built by hand with the percent-encoded account key.
 */
#include "proxy/PremiumProxyRequest.h"

#include "core/CurlUrl.h"

namespace tamberlyne::proxy {
namespace {

using core::CurlText;
using core::CurlUrlPtr;

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

// Each byte outside the unreserved set becomes % and two upper-case hex digits: "a+b" gives
// "a%2Bb". The bytes of a multi-byte UTF-8 character are encoded one by one.
std::string percentEncodeQueryComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::variant<core::HttpRequest, core::APIError> makePremiumProxiesRequest(const std::string& accountKey,
                                                                          const std::string& serviceBaseURL,
                                                                          bool allowLoopbackHttp) {
  const auto parts = core::parseUrlParts(serviceBaseURL);
  if (!parts || parts->host.empty()) return core::APIError::invalidURL;
  const bool loopbackHttp = allowLoopbackHttp && parts->scheme == "http" && core::isLoopbackHost(parts->host);
  if (parts->scheme != "https" && !loopbackHttp) return core::APIError::invalidURL;

  CurlUrlPtr url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, serviceBaseURL.c_str(), 0) != CURLUE_OK) {
    return core::APIError::invalidURL;
  }
  std::string path;
  {
    CurlText current;
    if (curl_url_get(url.get(), CURLUPART_PATH, &current.text, 0) == CURLUE_OK && current.text) path = current.text;
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += kPremiumHandlerPath;

  CurlText withoutQuery;
  // Clearing the query and fragment here means none given in the base address reaches the request.
  if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &withoutQuery.text, 0) != CURLUE_OK || !withoutQuery.text) {
    return core::APIError::invalidURL;
  }

  core::HttpRequest request;
  request.method = "GET";
  // The query is appended as built: the URL parser would rewrite its escapes.
  request.url = std::string(withoutQuery.text) + "?MethodName=GPP&Key=" + percentEncodeQueryComponent(accountKey) +
                "&RequestFrom=Mac";
  request.timeout = std::chrono::seconds(60);
  request.ignoreCache = true;
  request.followRedirects = true;  // to https addresses only
  request.allowLoopbackHttp = loopbackHttp;
  return request;
}

}  // namespace tamberlyne::proxy
