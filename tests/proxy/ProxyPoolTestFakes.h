/*
 * Test doubles: one provider hands out a fixed queue of proxies and can count calls; the other
 * serves pool templates by name from a public map.
 */
#pragma once
#include <deque>
#include <map>

#include "proxy/AuthProxy.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::proxy::testing {

// Gives the scripted proxies in order, then none; counts calls.
class ScriptedProvider final : public AuthProxyProviding {
 public:
  explicit ScriptedProvider(std::deque<std::optional<AuthProxy>> script, int* calls = nullptr)
      : script_(std::move(script)), calls_(calls) {}
  std::optional<AuthProxy> nextProxy() override {
    // Counted before the empty check, so calls after the script runs out are counted too.
    if (calls_) ++*calls_;
    if (script_.empty()) return std::nullopt;
    // An entry may itself be empty, so a script can give no proxy midway and then go on.
    auto next = script_.front();
    script_.pop_front();
    return next;
  }

 private:
  std::deque<std::optional<AuthProxy>> script_;
  int* calls_;
};

inline AuthProxy proxyNamed(const std::string& host) { return AuthProxy{core::Uuid::random(), host, 8080, "u", "p"}; }

// Pool templates from a map.
class MapTemplateProvider final : public ProxyPoolTemplateProviding {
 public:
  std::optional<ProxyPoolTemplate> templateForPool(const std::string& name) override {
    const auto it = pools.find(name);
    return it == pools.end() ? std::nullopt : std::optional(it->second);
  }
  std::map<std::string, ProxyPoolTemplate> pools;
};

}  // namespace tamberlyne::proxy::testing
