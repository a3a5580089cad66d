#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/APIError.h"
#include "core/BackgroundWork.h"
#include "core/Published.h"
#include "core/SecretStore.h"
#include "proxy/AuthProxy.h"
#include "proxy/DecryptedPremiumProxy.h"
#include "proxy/PremiumProxyDecryptError.h"
#include "proxy/ProxyService.h"

namespace tamberlyne::proxy {

// The application's premium proxies. A refresh looks the account key up in the secret store (asynchronously), fetches
// the rows on a worker thread and publishes them on the main loop; every failure empties the list, so a stale list never
// survives. Overlapping refreshes: only the newest one publishes. The repository's background work joins its threads
// when shut down or destroyed. Main loop only.
class PremiumProxyRepository {
 public:
  PremiumProxyRepository(ProxyService& service, core::SecretStore& secrets);
  ~PremiumProxyRepository();
  PremiumProxyRepository(const PremiumProxyRepository&) = delete;
  PremiumProxyRepository& operator=(const PremiumProxyRepository&) = delete;

  // The process's repository over the shared service client and the Secret Service, made on first use.
  static PremiumProxyRepository& shared();

  core::Published<std::vector<DecryptedPremiumProxy>> proxies;
  core::Published<bool> isLoading{false};

  // Never fails; `done` runs on the main loop once this refresh is over (published, or overtaken by a newer one).
  void refreshPremiumProxies(std::function<void()> done = {});
  // The rows as proxies: fresh ids on every call, ports clamped into 0-65535.
  std::vector<AuthProxy> premiumAuthProxies() const;

  // Drops every refresh still running and waits for its thread: call it at shutdown. A request in flight is not
  // cut short, so this can wait up to the request's time-out.
  void shutdown();

 private:
  using FetchOutcome = std::variant<std::string, core::ServiceFailure>;
  // The refresh `generation` once its key is known.
  void fetchWithKey(std::uint64_t generation, const std::optional<std::string>& key, std::function<void()> done);
  void finish(std::uint64_t generation, FetchOutcome outcome, const std::function<void()>& done);
  void publish(FetchOutcome outcome);
  void fail(PremiumProxyDecryptError error);

  ProxyService& service_;
  core::SecretStore& secrets_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // key answers check it before touching us
  core::BackgroundWork work_;  // last: goes first, waiting for its threads
};

}  // namespace tamberlyne::proxy
