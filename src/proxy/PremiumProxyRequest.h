#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "core/APIError.h"
#include "core/HttpTransport.h"

namespace tamberlyne::proxy {

inline constexpr std::string_view kPremiumHandlerPath = "/License.ashx";

// The premium-proxy request: GET of the handler path under the service base address, with exactly the query
// MethodName=GPP, Key=<account key as given>, RequestFrom=Mac (replacing any query of the base), never answered
// from a cache, 60 s time-out, no body and no header of its own. The base must be https; plain http is accepted
// for literal loopback hosts only, and only when `allowLoopbackHttp` says so (tests and the demo). Anything else
// fails with invalidURL.
std::variant<core::HttpRequest, core::APIError> makePremiumProxiesRequest(const std::string& accountKey,
                                                                          const std::string& serviceBaseURL,
                                                                          bool allowLoopbackHttp);

// Percent-encodes everything except A-Z a-z 0-9 - . _ ~, so "+", "&", "=", "#" and "%" in a key survive intact.
std::string percentEncodeQueryComponent(std::string_view text);

}  // namespace tamberlyne::proxy
