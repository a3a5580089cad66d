#include "launcher/PremiumProxySource.h"

#include "core/RemoteConfigManager.h"
#include "proxy/PremiumProxyRepository.h"

namespace tamberlyne::launcher {
namespace {

class RepositoryPremiumProxySource final : public PremiumProxySource {
 public:
  bool hasPremiumProxies() const override { return !proxy::PremiumProxyRepository::shared().proxies.get().empty(); }
  void refreshPremiumProxies(std::function<void()> done) override {
    proxy::PremiumProxyRepository::shared().refreshPremiumProxies(std::move(done));
  }
};

class ManagerRemoteConfigFetching final : public RemoteConfigFetching {
 public:
  void fetchRemoteConfig(std::function<void()> done) override {
    core::RemoteConfigManager::shared().fetchRemoteConfig(std::move(done));
  }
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
