#pragma once
#include <functional>

namespace tamberlyne::launcher {

// What the launcher needs of the premium-proxy list: whether it holds rows, and refreshing it.
class PremiumProxySource {
 public:
  virtual ~PremiumProxySource() = default;
  virtual bool hasPremiumProxies() const = 0;
  // Never fails; `done` runs on the main loop when the refresh is over.
  virtual void refreshPremiumProxies(std::function<void()> done) = 0;

  // The shared premium-proxy repository.
  static PremiumProxySource& shared();
};

// What the launcher needs of remote configuration: fetching it once more.
class RemoteConfigFetching {
 public:
  virtual ~RemoteConfigFetching() = default;
  // Never fails; `done` runs on the main loop when the fetch is over.
  virtual void fetchRemoteConfig(std::function<void()> done) = 0;

  // The shared remote configuration manager.
  static RemoteConfigFetching& shared();
};

}  // namespace tamberlyne::launcher
