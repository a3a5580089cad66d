#pragma once
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/AppConfiguration.h"
#include "core/KeyValueStoring.h"
#include "core/ScopedConnection.h"
#include "launcher/LaunchRequest.h"
#include "launcher/LauncherViewModel.h"

namespace tamberlyne::launcher {

// The line under the premium switch: a spinner with "Loading premium proxies…", the view model's message, or nothing.
struct PremiumStatusLine {
  enum class Kind { hidden, loading, message };
  Kind kind = Kind::hidden;
  std::string text;
  bool operator==(const PremiumStatusLine&) const = default;
};

// The launcher form's own decisions, kept apart from its widgets: which controls are enabled, what the status line
// says, which presets are offered, what happens when the form appears, when a start page is saved, on "Launch", and
// why a launch opened nothing.
// Owns the form's view model. Main loop only.
class LauncherForm {
 public:
  using LaunchHandler = std::function<void(const LaunchRequest&)>;

  struct Sources {
    PremiumProxySource& premiumProxies = PremiumProxySource::shared();
    RemoteConfigFetching& remoteConfig = RemoteConfigFetching::shared();
    std::unique_ptr<proxy::VPNProvider> vpnProvider;  // none: the view model makes the standard one
  };

  // `preferences` is the store the start-page preferences are read from; `launch` receives every launch request.
  LauncherForm(AppConfiguration configuration, core::KeyValueStoring& preferences, LaunchHandler launch,
               Sources sources);
  LauncherForm(AppConfiguration configuration, core::KeyValueStoring& preferences, LaunchHandler launch);
  ~LauncherForm();
  LauncherForm(const LauncherForm&) = delete;
  LauncherForm& operator=(const LauncherForm&) = delete;

  LauncherViewModel& viewModel() { return *viewModel_; }
  const LauncherViewModel& viewModel() const { return *viewModel_; }
  const AppConfiguration& configuration() const { return configuration_; }

  // The configured presets, in their order, whose tab count is at most the configuration's tab maximum.
  static std::vector<LauncherTabPreset> availableTabPresets(const AppConfiguration& configuration);
  std::vector<LauncherTabPreset> availableTabPresets() const { return availableTabPresets(configuration_); }

  bool isPremiumToggleDisabled() const;
  bool isVPNSwitchDisabled() const;
  bool isVPNPickerDisabled() const;
  bool isRegionPickerDisabled() const;
  // What the pickers show: the selection, else the first offered VPN and the UK.
  std::optional<proxy::VPNType> shownVPN() const;
  proxy::RegionType shownRegion() const;
  PremiumStatusLine statusLine() const;

  // Each time the form appears: logs, starts the proxy-source refresh and fills an empty address.
  void appear();
  // Fills the address from the start-page preferences when it is exactly empty.
  void loadSavedStartAddress();
  // Builds the request from the current settings and hands it to the launch handler. A new launch is the next
  // action: an earlier refusal goes.
  void launchBrowser();

  // Why the last launch opened nothing, in words for the user; none once the user acts in the form again.
  const std::optional<std::string>& launchRefusal() const { return launchRefusal_; }
  void refuseLaunch(std::string reason);
  // The user acted in the form: an earlier refusal is no longer news.
  void dismissLaunchRefusal();

  // Emitted after anything the form shows may have changed: settings, message, premium list, remote configuration.
  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  void onPremiumChanged();

  AppConfiguration configuration_;
  core::KeyValueStoring& preferences_;
  LaunchHandler launch_;
  PremiumProxySource& premiumProxies_;
  std::unique_ptr<LauncherViewModel> viewModel_;
  bool hadPremiumProxies_;
  bool wasLoading_;
  std::optional<std::string> launchRefusal_;
  sigc::signal<void()> changed_;
  std::vector<core::ScopedConnection> connections_;
};

}  // namespace tamberlyne::launcher
