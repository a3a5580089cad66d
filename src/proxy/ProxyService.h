#pragma once
#include <string>
#include <variant>

#include "core/APIClient.h"

namespace tamberlyne::proxy {

// Sends the premium-proxy request through the service client and gives the raw reply body. Blocking: the
// repository runs it on a worker thread. Holds no mutable state.
class ProxyService {
 public:
  // `allowLoopbackHttp`: the services file's switch for plain http to loopback.
  ProxyService(core::APIClient& client, std::string serviceBaseURL, bool allowLoopbackHttp = false)
      : client_(client), serviceBaseURL_(std::move(serviceBaseURL)), allowLoopbackHttp_(allowLoopbackHttp) {}

  // The body, or the failure of the step that failed: invalidURL, the transport error, or the status's APIError.
  std::variant<std::string, core::ServiceFailure> getPremiumProxies(const std::string& accountKey) const;

  const std::string& serviceBaseURL() const { return serviceBaseURL_; }

 private:
  core::APIClient& client_;
  const std::string serviceBaseURL_;
  const bool allowLoopbackHttp_;
};

}  // namespace tamberlyne::proxy
