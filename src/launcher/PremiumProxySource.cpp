#include "launcher/PremiumProxySource.h"

#include "core/RemoteConfigManager.h"
#include "proxy/PremiumProxyRepository.h"

namespace tamberlyne::launcher {
namespace {

// The shared repository and manager live for the whole run, as do these adapters, so their connections to them
// are never undone.
class RepositoryPremiumProxySource final : public PremiumProxySource {
 public:
  RepositoryPremiumProxySource() {
    auto& repository = proxy::PremiumProxyRepository::shared();
    (void)repository.proxies.observe([this](const auto&) { changed_.emit(); });
    (void)repository.isLoading.observe([this](bool) { changed_.emit(); });
  }

  bool hasPremiumProxies() const override { return !proxy::PremiumProxyRepository::shared().proxies.get().empty(); }
  bool isLoading() const override { return proxy::PremiumProxyRepository::shared().isLoading.get(); }
  sigc::signal<void()>& signalChanged() override { return changed_; }
  void refreshPremiumProxies(std::function<void()> done) override {
    proxy::PremiumProxyRepository::shared().refreshPremiumProxies(std::move(done));
  }

 private:
  sigc::signal<void()> changed_;
};

class ManagerRemoteConfigFetching final : public RemoteConfigFetching {
 public:
  ManagerRemoteConfigFetching() {
    auto& manager = core::RemoteConfigManager::shared();
    (void)manager.lastFetchStatus.observe([this](const auto&) { changed_.emit(); });
    (void)manager.lastFetchError.observe([this](const auto&) { changed_.emit(); });
  }

  sigc::signal<void()>& signalChanged() override { return changed_; }
  void fetchRemoteConfig(std::function<void()> done) override {
    core::RemoteConfigManager::shared().fetchRemoteConfig(std::move(done));
  }

 private:
  sigc::signal<void()> changed_;
};

}  // namespace

PremiumProxySource& PremiumProxySource::shared() {
  static RepositoryPremiumProxySource source;
  return source;
}

RemoteConfigFetching& RemoteConfigFetching::shared() {
  static ManagerRemoteConfigFetching fetching;
  return fetching;
}

}  // namespace tamberlyne::launcher
