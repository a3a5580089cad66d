#pragma once
// Stand-ins for the premium-proxy list, remote configuration and the pool templates the launcher reads.
#include <functional>
#include <optional>
#include <string>

#include "launcher/PremiumProxySource.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::launcher::fakes {

class FakePremiumProxies final : public PremiumProxySource {
 public:
  bool hasPremiumProxies() const override { return hasRows; }
  bool isLoading() const override { return loading; }
  sigc::signal<void()>& signalChanged() override { return changed; }
  void refreshPremiumProxies(std::function<void()> done) override {
    ++refreshes;
    pending = std::move(done);
  }
  // Changes the published state as the repository would, then tells observers.
  void publish(bool rows, bool isLoading) {
    hasRows = rows;
    loading = isLoading;
    changed.emit();
  }

  bool hasRows = false;
  bool loading = false;
  int refreshes = 0;
  std::function<void()> pending;
  sigc::signal<void()> changed;
};

class FakeRemoteConfig final : public RemoteConfigFetching {
 public:
  sigc::signal<void()>& signalChanged() override { return changed; }
  void fetchRemoteConfig(std::function<void()> done) override {
    ++fetches;
    pending = std::move(done);
  }
  int fetches = 0;
  std::function<void()> pending;
  sigc::signal<void()> changed;
};

// The pool template of "vpn1", present or not.
class FakeTemplates final : public proxy::ProxyPoolTemplateProviding {
 public:
  std::optional<proxy::ProxyPoolTemplate> templateForPool(const std::string& name) override {
    if (!hasPool || name != "vpn1") return std::nullopt;
    proxy::ProxyPoolTemplate pool;
    pool.hostTemplate = "{region}.pool.example";
    pool.port = 8080;
    return pool;
  }
  bool hasPool = true;
};

}  // namespace tamberlyne::launcher::fakes
