/*
 * Adapts the shared premium-proxy repository and remote configuration manager to the launcher's
 * two small interfaces. Each adapter turns its source's observed values into one changed signal
 * that listeners use to re-read state. Each shared() returns a function-local static made on its
 * first call, so every caller shares one adapter and its connections.
 */
#include "launcher/PremiumProxySource.h"

#include "core/RemoteConfigManager.h"
#include "core/ScopedConnection.h"
#include "proxy/PremiumProxyRepository.h"

namespace tamberlyne::launcher {
namespace {

// The adapters keep their connections to the shared repository and manager: a dropped ScopedConnection would
// disconnect at once and the launcher would never hear of new rows or a finished fetch.
class RepositoryPremiumProxySource final : public PremiumProxySource {
 public:
  RepositoryPremiumProxySource() {
    auto& repository = proxy::PremiumProxyRepository::shared();
    // The observed values themselves are dropped, and listeners read hasPremiumProxies and
    // isLoading again after the signal.
    proxiesConnection_ = repository.proxies.observe([this](const auto&) { changed_.emit(); });
    loadingConnection_ = repository.isLoading.observe([this](bool) { changed_.emit(); });
  }

  // Reads the repository on every call instead of caching, so the answer matches the latest
  // change.
  bool hasPremiumProxies() const override { return !proxy::PremiumProxyRepository::shared().proxies.get().empty(); }
  bool isLoading() const override { return proxy::PremiumProxyRepository::shared().isLoading.get(); }
  sigc::signal<void()>& signalChanged() override { return changed_; }
  void refreshPremiumProxies(std::function<void()> done) override {
    proxy::PremiumProxyRepository::shared().refreshPremiumProxies(std::move(done));
  }

 private:
  sigc::signal<void()> changed_;
  core::ScopedConnection proxiesConnection_;
  core::ScopedConnection loadingConnection_;
};

class ManagerRemoteConfigFetching final : public RemoteConfigFetching {
 public:
  ManagerRemoteConfigFetching() {
    auto& manager = core::RemoteConfigManager::shared();
    // A change to the status and a change to the error each emit, so one fetch can emit twice.
    statusConnection_ = manager.lastFetchStatus.observe([this](const auto&) { changed_.emit(); });
    errorConnection_ = manager.lastFetchError.observe([this](const auto&) { changed_.emit(); });
  }

  sigc::signal<void()>& signalChanged() override { return changed_; }
  void fetchRemoteConfig(std::function<void()> done) override {
    core::RemoteConfigManager::shared().fetchRemoteConfig(std::move(done));
  }

 private:
  sigc::signal<void()> changed_;
  core::ScopedConnection statusConnection_;
  core::ScopedConnection errorConnection_;
};

}  // namespace

PremiumProxySource& PremiumProxySource::shared() {
  // The observers capture this, which stays valid because the static object is never moved and
  // lives until program exit.
  static RepositoryPremiumProxySource source;
  return source;
}

RemoteConfigFetching& RemoteConfigFetching::shared() {
  static ManagerRemoteConfigFetching fetching;
  return fetching;
}

}  // namespace tamberlyne::launcher
