#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Published.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LauncherSettings.h"
#include "launcher/PremiumProxySource.h"
#include "proxy/VPNProvider.h"

namespace tamberlyne::launcher {

// The state behind the launcher form: every change goes through an operation that refuses what does not fit, keeps
// the VPN and region consistent, logs, and reports the two switches to analytics. Main loop only.
class LauncherViewModel {
 public:
  // Without a provider, one over the configuration's VPNs and the shared remote configuration; without sources,
  // the shared premium repository and remote configuration manager.
  LauncherViewModel(const std::string& defaultAddress, const AppConfiguration& configuration,
                    std::unique_ptr<proxy::VPNProvider> vpnProvider = nullptr,
                    PremiumProxySource& premiumProxies = PremiumProxySource::shared(),
                    RemoteConfigFetching& remoteConfig = RemoteConfigFetching::shared());
  ~LauncherViewModel();
  LauncherViewModel(const LauncherViewModel&) = delete;
  LauncherViewModel& operator=(const LauncherViewModel&) = delete;

  core::Published<LauncherSettings> settings;
  core::Published<std::optional<std::string>> premiumProxyUnavailableMessage;

  const std::vector<proxy::VPNType>& availableVPNs() const { return availableVPNs_; }
  // The regions for the selected VPN (all eight without a VPN or entry), sorted by code.
  std::vector<proxy::RegionType> allowedRegions() const;
  bool isBuiltInPoolMissing() const;
  bool canLaunch() const;

  void toggleVPN(bool on);
  void togglePremiumProxy(bool on);
  void setLauncherAddress(const std::string& address);
  // Follows a saved default start address unless the user typed an address of their own.
  void applyDefaultAddressChange(const std::string& newAddress, const std::string& previousAddress);
  void setNumberOfTabs(LauncherTabPreset preset);
  void selectVPN(proxy::VPNType vpn);
  void selectRegion(proxy::RegionType region);

  // Refreshes the premium list while re-fetching remote configuration if a built-in pool is missing; `done` runs
  // when both are over (not at all once the view model is gone).
  void refreshProxySources(std::function<void()> done = {});

 private:
  void ensureVPNSelection();
  void ensureValidRegion();
  proxy::RegionType defaultRegion() const;
  void ensureBuiltInPoolLoaded(std::function<void()> done);
  bool isPoolUsable(proxy::VPNType vpn) const;

  std::vector<proxy::VPNType> availableVPNs_;
  std::map<proxy::VPNType, std::vector<proxy::RegionType>> vpnAllowedRegions_;
  std::unique_ptr<proxy::VPNProvider> vpnProvider_;
  PremiumProxySource& premiumProxies_;
  RemoteConfigFetching& remoteConfig_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tamberlyne::launcher
