/*
 * Builds the premium-proxy request from the account key, base URL and loopback switch, sends it
 * through the shared client, and returns the reply body; the first failing step (building,
 * transport, then status validation) ends the call, and its failure is logged and returned.
 */
#include "proxy/ProxyService.h"

#include "core/Logger.h"
#include "proxy/PremiumProxyRequest.h"

namespace tamberlyne::proxy {
namespace {

// Logs and passes the failure on, so every early return in getPremiumProxies logs once with the
// same prefix.
core::ServiceFailure logFailure(core::ServiceFailure failure) {
  TB_LOG_ERROR("ProxyService: getPremiumProxies failed - " + core::description(failure));
  return failure;
}

}  // namespace

std::variant<std::string, core::ServiceFailure> ProxyService::getPremiumProxies(const std::string& accountKey) const {
  TB_LOG_INFO("ProxyService: fetching premium proxies (GPP)");
  auto built = makePremiumProxiesRequest(accountKey, serviceBaseURL_, allowLoopbackHttp_);
  if (auto* error = std::get_if<core::APIError>(&built)) return logFailure(*error);
  const auto& request = std::get<core::HttpRequest>(built);

  client_.logRequest(request);
  auto result = client_.send(request);
  if (!result.ok()) return logFailure(*result.error);
  if (auto error = client_.validate(*result.response)) return logFailure(*error);

  TB_LOG_INFO("ProxyService: received premium proxies - " + std::to_string(result.response->body.size()) + " bytes");
  return std::move(result.response->body);
}

}  // namespace tamberlyne::proxy
