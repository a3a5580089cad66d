#include "browser/gtk/WebKitWebEngine.h"

#include <stdexcept>

#include "browser/gtk/WebKitWebViewAdapter.h"
#include "browser/gtk/WebKitWebsiteDataStore.h"

namespace tamberlyne::browser::gtk {
namespace {

// Nothing of ours uses WebKit's default session. Pointing it at a proxy nobody listens on makes anything that
// falls back to it fail instead of going direct, and WebKit's DNS prefetcher, which looks only at the default
// session's proxy, then never resolves names outside a tab's proxy.
void closeDefaultSession() {
  WebKitNetworkSession* session = webkit_network_session_get_default();
  if (!session) return;
  const char* const noIgnoredHosts[] = {nullptr};
  g_autoptr(WebKitNetworkProxySettings) settings =
      webkit_network_proxy_settings_new("http://127.0.0.1:9", noIgnoredHosts);
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
}

}  // namespace

WebKitWebEngine::WebKitWebEngine() : WebKitWebEngine(Options{}) {}

WebKitWebEngine::WebKitWebEngine(Options options) : options_(std::move(options)) { closeDefaultSession(); }

std::shared_ptr<WebsiteDataStore> WebKitWebEngine::makeWebsiteDataStore(const core::Uuid& identifier,
                                                                        const std::optional<proxy::AuthProxy>& proxy) {
  auto endpoint = proxy ? relay_.openEndpoint(*proxy) : nullptr;
  if (proxy && !endpoint) return nullptr;  // its requests could not go through its proxy: no store, no tab
  auto store = std::make_shared<WebKitWebsiteDataStore>(identifier, proxyEndpointOf(proxy), std::move(endpoint));
  if (options_.configureSession) options_.configureSession(store->session());
  return store;
}

std::unique_ptr<WebView> WebKitWebEngine::makeWebView(std::shared_ptr<WebsiteDataStore> store,
                                                      const WebViewOptions& options) {
  auto webKitStore = std::dynamic_pointer_cast<WebKitWebsiteDataStore>(store);
  if (!webKitStore) throw std::invalid_argument("a web view needs a store made by the same engine");
  auto view = std::make_unique<WebKitWebViewAdapter>(
      std::move(webKitStore), options, [widgets = std::weak_ptr<Widgets>(widgets_)](const WebView& gone) {
        if (auto live = widgets.lock()) live->erase(&gone);
      });
  widgets_->emplace(view.get(), view->widget());
  return view;
}

GtkWidget* WebKitWebEngine::widgetFor(const WebView& view) const {
  const auto found = widgets_->find(&view);
  return found == widgets_->end() ? nullptr : found->second;
}

}  // namespace tamberlyne::browser::gtk
