/*
 * Ties the launcher's view model, premium proxy source, remote configuration and start-URL saves
 * into one changed_ signal that the view redraws on. The is...Disabled, shown... and statusLine
 * queries derive each control's state from the current settings and sources. appear() refreshes
 * proxy sources and fills an empty address; launchBrowser hands a request to the handler.
 * hadPremiumProxies_ and wasLoading_ remember the last premium state so that onPremiumChanged can
 * react to changes only.
 */
#include "launcher/LauncherForm.h"

#include <algorithm>

#include "core/Logger.h"
#include "launcher/LauncherStartURLPreferences.h"

namespace tamberlyne::launcher {

LauncherForm::LauncherForm(AppConfiguration configuration, core::KeyValueStoring& preferences,
                           LaunchHandler launch)
    : LauncherForm(std::move(configuration), preferences, std::move(launch), Sources{}) {}

LauncherForm::LauncherForm(AppConfiguration configuration, core::KeyValueStoring& preferences,
                           LaunchHandler launch, Sources sources)
    : configuration_(std::move(configuration)), preferences_(preferences), launch_(std::move(launch)),
      premiumProxies_(sources.premiumProxies),
      viewModel_(std::make_unique<LauncherViewModel>(configuration_.defaultSearchAddress, configuration_,
                                                     std::move(sources.vpnProvider), sources.premiumProxies,
                                                     sources.remoteConfig)),
      hadPremiumProxies_(premiumProxies_.hasPremiumProxies()), wasLoading_(premiumProxies_.isLoading()) {
  auto emit = [this] { changed_.emit(); };
  // Every connection is kept in connections_, so it ends with the form.
  connections_.emplace_back(viewModel_->settings.observe([emit](const auto&) { emit(); }));
  connections_.emplace_back(viewModel_->premiumProxyUnavailableMessage.observe([emit](const auto&) { emit(); }));
  connections_.emplace_back(premiumProxies_.signalChanged().connect([this] { onPremiumChanged(); }));
  // A fetch may bring the built-in pool: the pool-missing text and "Launch" are evaluated again.
  connections_.emplace_back(sources.remoteConfig.signalChanged().connect(emit));
  // A start URL saved elsewhere reaches the view model, which receives both the new and the
  // previous effective address.
  connections_.emplace_back(LauncherStartURLPreferences::didSave().connect(
      [this](const LauncherStartURLPreferencesSavePayload& payload) {
        viewModel_->applyDefaultAddressChange(payload.newEffectiveURL, payload.previousEffectiveURL);
      }));
}

LauncherForm::~LauncherForm() = default;

std::vector<LauncherTabPreset> LauncherForm::availableTabPresets(const AppConfiguration& configuration) {
  std::vector<LauncherTabPreset> presets;
  std::copy_if(configuration.launcherTabPresets.begin(), configuration.launcherTabPresets.end(),
               std::back_inserter(presets),
               [&](auto preset) { return tabCount(preset) <= configuration.maxBrowserTabs; });
  return presets;
}

bool LauncherForm::isPremiumToggleDisabled() const {
  const auto& s = viewModel_->settings.get();
  // The checks run in order: VPN off or no VPNs disables the toggle outright, before the premium
  // state is looked at.
  if (!s.isVPNEnabled) return true;
  if (viewModel_->availableVPNs().empty()) return true;
  if (s.isPremiumProxyEnabled) return false;  // it can always be switched off
  // Off, the toggle stays disabled only while premium proxies load.
  return premiumProxies_.isLoading();
}

bool LauncherForm::isVPNSwitchDisabled() const { return viewModel_->availableVPNs().empty(); }

bool LauncherForm::isVPNPickerDisabled() const {
  const auto& s = viewModel_->settings.get();
  // The picker is off whenever the VPN is off, premium is on or no VPN is offered.
  return !s.isVPNEnabled || s.isPremiumProxyEnabled || viewModel_->availableVPNs().empty();
}

bool LauncherForm::isRegionPickerDisabled() const {
  const auto& s = viewModel_->settings.get();
  // Unlike the VPN picker, this does not look at the available VPNs.
  return !s.isVPNEnabled || s.isPremiumProxyEnabled;
}

std::optional<proxy::VPNType> LauncherForm::shownVPN() const {
  // The chosen VPN wins; otherwise the first available one shows, and nothing when none is
  // available.
  if (const auto& vpn = viewModel_->settings.get().selectedVPN) return vpn;
  const auto& vpns = viewModel_->availableVPNs();
  if (vpns.empty()) return std::nullopt;
  return vpns.front();
}

proxy::RegionType LauncherForm::shownRegion() const {
  // With no region chosen the picker shows uk.
  return viewModel_->settings.get().selectedRegion.value_or(proxy::RegionType::uk);
}

PremiumStatusLine LauncherForm::statusLine() const {
  // Loading wins over any unavailable message.
  if (premiumProxies_.isLoading()) return {PremiumStatusLine::Kind::loading, "Loading premium proxies…"};
  if (const auto& message = viewModel_->premiumProxyUnavailableMessage.get()) {
    return {PremiumStatusLine::Kind::message, *message};
  }
  // Neither loading nor a message: the default status line.
  return {};
}

void LauncherForm::appear() {
  TB_LOG_DEBUG("LauncherView appeared");
  // Sources are refreshed before the address is filled.
  viewModel_->refreshProxySources();
  loadSavedStartAddress();
}

void LauncherForm::loadSavedStartAddress() {
  if (!viewModel_->settings.get().address.empty()) return;  // blanks count as an address and stay
  LauncherStartURLPreferences preferences(preferences_);
  // The effective address is chosen from the blank-page setting, the saved start URL and the
  // configured default.
  viewModel_->setLauncherAddress(LauncherStartURLPreferences::effectiveStartURL(
      preferences.openBlankPage(), preferences.defaultStartURL(), configuration_.defaultSearchAddress));
}

void LauncherForm::launchBrowser() {
  // A new launch clears any earlier refusal first.
  dismissLaunchRefusal();
  // Without a handler nothing is launched.
  if (launch_) launch_(makeLaunchRequest(viewModel_->settings.get(), configuration_));
}

void LauncherForm::refuseLaunch(std::string reason) {
  // The reason stays until dismissLaunchRefusal or the next launch.
  launchRefusal_ = std::move(reason);
  changed_.emit();
}

void LauncherForm::dismissLaunchRefusal() {
  // Nothing to dismiss: no change is signalled.
  if (!launchRefusal_) return;
  launchRefusal_.reset();
  changed_.emit();
}

void LauncherForm::onPremiumChanged() {
  const bool hasProxies = premiumProxies_.hasPremiumProxies();
  const bool loading = premiumProxies_.isLoading();
  // Rows arriving or a load starting makes a refusal's message stale.
  if ((hasProxies && !hadPremiumProxies_) || (loading && !wasLoading_)) {
    viewModel_->premiumProxyUnavailableMessage.set(std::nullopt);
  }
  // The previous state is stored only after the comparison, so each change is seen once.
  hadPremiumProxies_ = hasProxies;
  wasLoading_ = loading;
  changed_.emit();
}

}  // namespace tamberlyne::launcher
