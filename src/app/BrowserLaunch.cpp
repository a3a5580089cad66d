/*
 * Turns a launch request into a browser window state. It picks the proxy provider for the
 * request's proxy type, resolves the start address through a chain of fallbacks, and records the
 * launch in crash keys and analytics. It then fills a proxy pool and opens the window's first
 * tabs. A proxied request without a provider stops before anything is recorded or built.
 * `ProxyProviderSources::shared` wires the process-wide remote proxy configuration and premium
 * repository into these steps.
 */
#include "app/BrowserLaunch.h"

#include <algorithm>

#include "browser/AddressInputResolver.h"
#include "core/AnalyticsEvent.h"
#include "core/AnalyticsManager.h"
#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "proxy/ListAuthProxyProvider.h"
#include "proxy/PremiumProxyRepository.h"
#include "proxy/RemoteProxyConfig.h"
#include "proxy/VPNProvider.h"

namespace tamberlyne::app {

// The premium list is read through a lambda, so each call of `proxyProvider` sees the repository's
// list as it is at that call.
ProxyProviderSources ProxyProviderSources::shared() {
  return {proxy::RemoteProxyConfig::shared(),
          [] { return proxy::PremiumProxyRepository::shared().premiumAuthProxies(); }};
}

std::unique_ptr<proxy::AuthProxyProviding> proxyProvider(const proxy::ProxyType& type,
                                                         const launcher::AppConfiguration& configuration,
                                                         const ProxyProviderSources& sources) {
  // The VPN provider is built before the source is inspected, but only the built-in case uses it.
  const proxy::VPNProvider vpn(configuration.vpnConfigurations, sources.templates);
  const auto& source = type.source();
  // A type without a source gets no provider.
  if (!source) return nullptr;
  switch (source->kind()) {
    case proxy::ProxySource::Kind::builtIn:
      // Built-in sources draw on the VPN's pool for the source's region; per the header, the
      // result is null before its pool template is known.
      return vpn.makeProxyProvider(source->region());
    case proxy::ProxySource::Kind::premium: {
      // The VPN and region of a premium type play no part: the list is the user's own.
      auto proxies = sources.premiumProxies ? sources.premiumProxies() : std::vector<proxy::AuthProxy>{};
      // An empty premium list, or no premium source at all, yields null rather than a provider
      // with nothing to rotate.
      if (proxies.empty()) return nullptr;
      return std::make_unique<proxy::ListAuthProxyProvider>(std::move(proxies), proxy::ProxyRotationType::linear);
    }
    case proxy::ProxySource::Kind::custom:
      break;
  }
  // Custom sources leave the switch and end up here, as null.
  return nullptr;
}

std::string searchHomePage() { return "https://" + std::string(browser::kWebSearchHost) + "/"; }

browser::Url resolveStartURL(std::string_view requestAddress, std::string_view defaultSearchAddress) {
  if (auto url = browser::resolveAddressInput(requestAddress)) return *url;
  if (auto url = browser::resolveAddressInput(defaultSearchAddress)) return *url;
  // A fallback literal that fails to parse is skipped and the next one is tried.
  for (const std::string& fallback : {searchHomePage(), std::string("about:blank")})
    if (auto url = browser::Url::parse(fallback)) return *url;
  // Reached only if both fallback literals fail to parse.
  return *browser::Url::parse("file:///");  // always parses
}

std::string launchRefusal(const proxy::ProxyType& type) {
  // Same wording as the logged error, minus its "WindowManager:" prefix.
  return "No proxy provider for " + type.connectionCategory() + " — launch aborted";
}

std::shared_ptr<browser::BrowserWindowState> prepareBrowserWindow(const launcher::LaunchRequest& request,
                                                                 browser::WebEngine& engine,
                                                                 browser::SessionManager& sessionManager,
                                                                 const launcher::AppConfiguration& configuration,
                                                                 const ProxyProviderSources& sources) {
  auto provider = proxyProvider(request.proxyType, configuration, sources);
  const std::string category = request.proxyType.connectionCategory();
  // Local windows need no provider; only proxied ones are refused, and they return before any
  // crash key, event or state is made.
  if (!request.proxyType.isLocal() && !provider) {
    TB_LOG_ERROR("WindowManager: no proxy provider for " + category + " — launch aborted");
    core::CrashReportingManager::shared().logBreadcrumb("window_manager: launch aborted - no proxy provider");
    return nullptr;
  }

  // Resolved once and used for every initial tab.
  const browser::Url initialURL = resolveStartURL(request.address, configuration.defaultSearchAddress);
  auto& crash = core::CrashReportingManager::shared();
  crash.setCustomValue(request.numberOfTabs, "requested_tab_count");
  core::AnalyticsManager::logEvent(core::AnalyticsEvent::browserLaunched(
      category, request.numberOfTabs, std::string(browser::toString(request.isolationMode))));

  // The pool starts with the provider and no proxy assigned to any slot.
  proxy::ProxyPoolService pool;
  // For a local launch the provider is null and the pool is left without one.
  if (provider) pool.setProvider(std::move(provider));
  auto state = browser::BrowserWindowState::create(engine, sessionManager, std::move(pool),
                                                   {.proxyType = request.proxyType,
                                                    .userAgent = request.userAgent,
                                                    .isolationMode = request.isolationMode,
                                                    .initialURL = initialURL,
                                                    .maxBrowserTabs = configuration.maxBrowserTabs,
                                                    .crashReporting = &crash,
                                                    .analytics = &core::AnalyticsManager::client()});
  crash.setCustomValue(std::string(browser::toString(request.isolationMode)), "session_isolation_mode");
  crash.setCustomValue(request.proxyType.displayName(), "active_vpn_type");

  // At least one tab is opened even when numberOfTabs is zero or negative: 0 gives 1 tab and 3
  // gives 3.
  const std::int64_t count = std::max<std::int64_t>(1, request.numberOfTabs);
  for (std::int64_t i = 0; i < count; ++i) state->addTab(initialURL);
  return state;
}

}  // namespace tamberlyne::app
