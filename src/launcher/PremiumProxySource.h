#pragma once
#include <sigc++/sigc++.h>

#include <functional>

namespace tamberlyne::launcher {

// What the launcher needs of the premium-proxy list: whether it holds rows, whether it is loading, and refreshing it.
class PremiumProxySource {
 public:
  virtual ~PremiumProxySource() = default;
  virtual bool hasPremiumProxies() const = 0;
  virtual bool isLoading() const = 0;
  // Emitted after the rows or the loading flag changed.
  virtual sigc::signal<void()>& signalChanged() = 0;
  // Never fails; `done` runs on the main loop when the refresh is over.
  virtual void refreshPremiumProxies(std::function<void()> done) = 0;

  // The shared premium-proxy repository.
  static PremiumProxySource& shared();
};

// What the launcher needs of remote configuration: fetching it once more, and hearing when a fetch ended.
class RemoteConfigFetching {
 public:
  virtual ~RemoteConfigFetching() = default;
  // Emitted after the last fetch's status or error changed.
  virtual sigc::signal<void()>& signalChanged() = 0;
  // Never fails; `done` runs on the main loop when the fetch is over.
  virtual void fetchRemoteConfig(std::function<void()> done) = 0;

  // The shared remote configuration manager.
  static RemoteConfigFetching& shared();
};

}  // namespace tamberlyne::launcher
