#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>

#include "proxy/AuthProxy.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::proxy {

// A uniformly random integer in the closed range, from the system random source.
std::int64_t randomSessionID(const SessionIDRange& range);

// Makes proxies from a copy of a pool template for one region, issuing each session ID of the range at most once
// over its whole life.
class TemplatedAuthProxyProvider final : public AuthProxyProviding {
 public:
  using PickSessionID = std::function<std::int64_t(const SessionIDRange&)>;

  TemplatedAuthProxyProvider(ProxyPoolTemplate pool, RegionType region, PickSessionID pick = randomSessionID);

  std::optional<AuthProxy> nextProxy() override;
  std::optional<std::int64_t> pickUnusedSessionID();

  const std::unordered_set<std::int64_t>& issuedSessionIDs() const { return issued_; }
  const ProxyPoolTemplate& poolTemplate() const { return template_; }
  RegionType region() const { return region_; }

 private:
  ProxyPoolTemplate template_;
  RegionType region_;
  PickSessionID pickSessionID_;
  std::unordered_set<std::int64_t> issued_;
};

}  // namespace tamberlyne::proxy
