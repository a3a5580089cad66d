/*
 * Holds the launcher form's settings and changes them only through operations that check each
 * request against the offered VPNs, the VPN's allowed regions and the premium list. Enabling or
 * selecting a VPN runs ensureVPNSelection and ensureValidRegion, which keep the region inside the
 * selected VPN's list. Disabling the VPN also turns premium off. canLaunch combines the address,
 * both switches and pool availability. refreshProxySources runs the premium refresh and a
 * conditional remote-config fetch side by side and reports once, guarded by a shared liveness
 * flag.
 */
#include "launcher/LauncherViewModel.h"

#include <algorithm>

#include "core/AnalyticsManager.h"
#include "core/Logger.h"
#include "core/Text.h"
#include "proxy/RemoteProxyConfig.h"

namespace tamberlyne::launcher {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

bool contains(const std::vector<proxy::RegionType>& regions, proxy::RegionType region) {
  return std::find(regions.begin(), regions.end(), region) != regions.end();
}

}  // namespace

LauncherViewModel::LauncherViewModel(const std::string& defaultAddress, const AppConfiguration& configuration,
                                     std::unique_ptr<proxy::VPNProvider> vpnProvider,
                                     PremiumProxySource& premiumProxies, RemoteConfigFetching& remoteConfig)
    : vpnProvider_(std::move(vpnProvider)), premiumProxies_(premiumProxies), remoteConfig_(remoteConfig) {
  TB_LOG_DEBUG("LauncherViewModel initializing with default address: " + defaultAddress);
  if (!vpnProvider_) {
    // vpnProvider_ must be set before any call to isPoolUsable, because isPoolUsable, canLaunch
    // and ensureBuiltInPoolLoaded all dereference it.
    vpnProvider_ = std::make_unique<proxy::VPNProvider>(configuration.vpnConfigurations,
                                                        proxy::RemoteProxyConfig::shared());
  }
  availableVPNs_ = proxy::availableVPNTypes(configuration.vpnConfigurations);
  vpnAllowedRegions_ = configuration.vpnAllowedRegions;

  LauncherSettings initial;
  // With no VPN offered, selectedVPN stays empty and toggleVPN later refuses to turn the VPN on.
  if (!availableVPNs_.empty()) initial.selectedVPN = availableVPNs_.front();
  settings.set(initial);
  // The region is set in a second step because defaultRegion reads allowedRegions, which reads the
  // selected VPN from settings, so the VPN must be stored first.
  settings.modify([this](LauncherSettings& s) { s.selectedRegion = defaultRegion(); });
  TB_LOG_DEBUG("LauncherViewModel initialized with default settings");
}

// Pending refresh callbacks hold their own copy of alive_, so setting it false here stops them
// from calling done after the view model is gone.
LauncherViewModel::~LauncherViewModel() { *alive_ = false; }

std::vector<proxy::RegionType> LauncherViewModel::allowedRegions() const {
  // Starts from every region. A VPN with an entry in vpnAllowedRegions_ replaces the whole list,
  // even with an empty one.
  std::vector<proxy::RegionType> regions(proxy::kAllRegionTypes.begin(), proxy::kAllRegionTypes.end());
  const auto& vpn = settings.get().selectedVPN;
  if (vpn) {
    if (auto entry = vpnAllowedRegions_.find(*vpn); entry != vpnAllowedRegions_.end()) regions = entry->second;
  }
  // Sorts by each region's string form, and stable_sort keeps the configured order between equal
  // strings.
  std::stable_sort(regions.begin(), regions.end(),
                   [](auto a, auto b) { return proxy::toString(a) < proxy::toString(b); });
  return regions;
}

proxy::RegionType LauncherViewModel::defaultRegion() const {
  auto regions = allowedRegions();
  // The UK is chosen whenever it is allowed, otherwise the first region in sorted order. An empty
  // list still gives the UK, which then lies outside the allowed list.
  if (contains(regions, proxy::RegionType::uk)) return proxy::RegionType::uk;
  return regions.empty() ? proxy::RegionType::uk : regions.front();
}

// Ignores which VPN is asked about: every VPN gets the provider's single availability answer.
bool LauncherViewModel::isPoolUsable(proxy::VPNType) const { return vpnProvider_->isVPNAvailable(); }

bool LauncherViewModel::isBuiltInPoolMissing() const {
  const auto& s = settings.get();
  // The built-in pool is only used with the VPN on, premium off and a VPN selected.
  return s.isVPNEnabled && !s.isPremiumProxyEnabled && s.selectedVPN && !isPoolUsable(*s.selectedVPN);
}

bool LauncherViewModel::canLaunch() const {
  const auto& s = settings.get();
  // Order matters. A blank address refuses first, VPN off allows at once, premium on depends only
  // on the premium list, and otherwise the built-in pool decides.
  if (core::isBlank(s.address)) return false;
  if (!s.isVPNEnabled) return true;
  if (s.isPremiumProxyEnabled) return premiumProxies_.hasPremiumProxies();
  return !isBuiltInPoolMissing();
}

void LauncherViewModel::toggleVPN(bool on) {
  // Turning the VPN off is always accepted, even with no VPN offered.
  if (on && availableVPNs_.empty()) {
    TB_LOG_WARNING("VPN toggle ignored — no VPN options available");
    return;
  }
  TB_LOG_INFO(std::string("VPN toggled to: ") + boolText(on));
  core::AnalyticsManager::logEvent(core::AnalyticsEvent::vpnToggled(on));
  settings.modify([on](LauncherSettings& s) { s.isVPNEnabled = on; });
  if (on) {
    ensureVPNSelection();
  } else {
    // Premium depends on the VPN, so it goes off with it, and its unavailable message is cleared.
    settings.modify([](LauncherSettings& s) { s.isPremiumProxyEnabled = false; });
    premiumProxyUnavailableMessage.set(std::nullopt);
    TB_LOG_DEBUG("VPN disabled, premium proxy also disabled");
  }
}

void LauncherViewModel::ensureVPNSelection() {
  const auto& selected = settings.get().selectedVPN;
  // A selection that is no longer offered is replaced by the first offered VPN, or cleared when
  // none is offered.
  bool offered = selected && std::find(availableVPNs_.begin(), availableVPNs_.end(), *selected) != availableVPNs_.end();
  if (!offered) {
    std::optional<proxy::VPNType> first;
    if (!availableVPNs_.empty()) first = availableVPNs_.front();
    settings.modify([first](LauncherSettings& s) { s.selectedVPN = first; });
  }
  ensureValidRegion();
}

void LauncherViewModel::ensureValidRegion() {
  // Without a VPN the region is left as it is.
  if (!settings.get().selectedVPN) return;
  auto regions = allowedRegions();
  const auto& region = settings.get().selectedRegion;
  if (region && contains(regions, *region)) return;
  std::optional<proxy::RegionType> first;
  // A region outside the list becomes the first sorted allowed region, or none when the VPN allows
  // none.
  if (!regions.empty()) first = regions.front();
  settings.modify([first](LauncherSettings& s) { s.selectedRegion = first; });
}

void LauncherViewModel::togglePremiumProxy(bool on) {
  // Ignored with the VPN off, and no message is set.
  if (!settings.get().isVPNEnabled) {
    TB_LOG_WARNING("Attempted to toggle premium proxy without VPN enabled");
    return;
  }
  // Turning premium on needs rows, and a refusal shows a message instead of changing settings.
  // Turning it off always passes and clears the message.
  if (on && !premiumProxies_.hasPremiumProxies()) {
    premiumProxyUnavailableMessage.set("No premium proxies are available.");
    TB_LOG_WARNING("Premium proxy toggle ignored — no GPP proxy rows");
    return;
  }
  premiumProxyUnavailableMessage.set(std::nullopt);
  TB_LOG_INFO(std::string("Premium proxy toggled to: ") + boolText(on));
  core::AnalyticsManager::logEvent(core::AnalyticsEvent::premiumProxyToggled(on));
  settings.modify([on](LauncherSettings& s) { s.isPremiumProxyEnabled = on; });
}

void LauncherViewModel::setLauncherAddress(const std::string& address) {
  // Skips an unchanged address, so no settings modification happens.
  if (address == settings.get().address) return;
  TB_LOG_DEBUG("Address updated to: " + address);
  settings.modify([&address](LauncherSettings& s) { s.address = address; });
}

void LauncherViewModel::applyDefaultAddressChange(const std::string& newAddress, const std::string& previousAddress) {
  auto current = core::trimWhitespaceAndNewlines(settings.get().address);
  auto prior = core::trimWhitespaceAndNewlines(previousAddress);
  // Example: previous default " a.com" and field "a.com " both trim to "a.com", so the new default
  // replaces the field. A field holding "b.com" is kept.
  if (current.empty() || current == prior) {
    setLauncherAddress(newAddress);
  } else {
    TB_LOG_DEBUG("Launcher address not updated — user customized (" + current + ") away from previous default (" +
                 prior + ")");
  }
}

void LauncherViewModel::setNumberOfTabs(LauncherTabPreset preset) {
  TB_LOG_INFO("Number of tabs changed to: " + std::to_string(tabCount(preset)));
  settings.modify([preset](LauncherSettings& s) { s.numberOfTabs = preset; });
}

void LauncherViewModel::selectVPN(proxy::VPNType vpn) {
  TB_LOG_INFO("VPN selection changed to: " + proxy::toString(vpn));
  // The VPN is not checked against availableVPNs_. Only the region is brought back into the VPN's
  // allowed list.
  settings.modify([vpn](LauncherSettings& s) { s.selectedVPN = vpn; });
  ensureValidRegion();
}

void LauncherViewModel::selectRegion(proxy::RegionType region) {
  // A region outside the selected VPN's list is refused and logged, and the selection stays
  // unchanged.
  if (!contains(allowedRegions(), region)) {
    TB_LOG_WARNING("Region " + proxy::toString(region) + " is not offered for the selected VPN");
    return;
  }
  TB_LOG_INFO("Region selection changed to: " + proxy::toString(region));
  settings.modify([region](LauncherSettings& s) { s.selectedRegion = region; });
}

void LauncherViewModel::refreshProxySources(std::function<void()> done) {
  // Both halves run side by side; the second to end reports the refresh over.
  auto remaining = std::make_shared<int>(2);
  // The callbacks may outlive this object, so the count and liveness flag are captured by shared
  // pointer. done runs only if alive_ is still true when the count reaches zero.
  auto finishOne = [alive = alive_, remaining, done = std::move(done)] {
    if (--*remaining == 0 && *alive && done) done();
  };
  premiumProxies_.refreshPremiumProxies(finishOne);
  ensureBuiltInPoolLoaded(finishOne);
}

void LauncherViewModel::ensureBuiltInPoolLoaded(std::function<void()> done) {
  for (auto vpn : availableVPNs_) {
    // Fetches remote configuration at most once, at the first offered VPN whose pool is unusable.
    // isPoolUsable ignores the VPN, so that is the first VPN whenever the provider reports none.
    if (isPoolUsable(vpn)) continue;
    TB_LOG_INFO("LauncherViewModel: built-in VPN pool missing — re-fetching Remote Config");
    remoteConfig_.fetchRemoteConfig(std::move(done));
    return;
  }
  // With no VPN offered or every pool usable, this half ends at once.
  done();
}

}  // namespace tamberlyne::launcher
