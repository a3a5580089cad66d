#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "browser/Url.h"
#include "browser/WebEngine.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LaunchRequest.h"
#include "proxy/AuthProxy.h"
#include "proxy/ProxyPoolTemplate.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::app {

// Where a launch draws its proxies from: the built-in VPN's pool templates (the remote configuration) and the
// premium list as the launcher last refreshed it.
struct ProxyProviderSources {
  proxy::ProxyPoolTemplateProviding& templates;
  std::function<std::vector<proxy::AuthProxy>()> premiumProxies;

  // The process's remote configuration and premium repository.
  static ProxyProviderSources shared();
};

// The provider a window of `type` draws its proxies from: none for a local window, for a custom one (which has no
// provider at all), for the built-in VPN before its pool template is known, and for premium with an empty list.
std::unique_ptr<proxy::AuthProxyProviding> proxyProvider(const proxy::ProxyType& type,
                                                         const launcher::AppConfiguration& configuration,
                                                         const ProxyProviderSources& sources);

// The home page of the web search engine: the address fallback before "about:blank".
std::string searchHomePage();

// The first of: the typed address, the configured default address, the search home page, "about:blank", "file:///".
browser::Url resolveStartURL(std::string_view requestAddress, std::string_view defaultSearchAddress);

// Why a launch of `type` opened nothing (no provider), in the error line's words.
std::string launchRefusal(const proxy::ProxyType& type);

// The model half of opening a browser window: chooses the provider, records the launch (crash keys and the
// "browser_launched" event) and builds the window state with its first tabs (max(1, numberOfTabs), fewer when the
// session slots run out). A proxied launch without a provider logs the error and leaves the abort breadcrumb, and
// nothing else happens: the result is null, and `launchRefusal` says why to the user.
std::shared_ptr<browser::BrowserWindowState> prepareBrowserWindow(const launcher::LaunchRequest& request,
                                                                 browser::WebEngine& engine,
                                                                 browser::SessionManager& sessionManager,
                                                                 const launcher::AppConfiguration& configuration,
                                                                 const ProxyProviderSources& sources);

}  // namespace tamberlyne::app
