#include "browser/gtk/WebKitWebsiteDataStore.h"

#include "core/ExceptionBoundary.h"
#include "core/MainLoop.h"

namespace tamberlyne::browser::gtk {

WebKitWebsiteDataStore::WebKitWebsiteDataStore(core::Uuid identifier, std::optional<ProxyEndpoint> proxy,
                                               std::unique_ptr<proxy::RelayEndpoint> relayEndpoint)
    : identifier_(identifier),
      proxy_(std::move(proxy)),
      relayEndpoint_(std::move(relayEndpoint)),
      session_(core::GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral())) {
  WebKitNetworkSession* session = session_.get();
  webkit_network_session_set_persistent_credential_storage_enabled(session, FALSE);
  // Icons are fetched by the engine through this session, so through the store's proxy like every other request.
  webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), TRUE);
  // Pages never put files on the user's disk: a download (a response no view can show, a link marked "download")
  // is cancelled before it can choose where to go; the page's load then ends as an interrupted one.
  g_signal_connect(session, "download-started",
                   G_CALLBACK(core::guardedCallback([](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   })),
                   nullptr);
  if (relayEndpoint_) {
    // No ignored hosts: loopback and local names go through the proxy too, nothing is ever sent direct.
    const char* const noIgnoredHosts[] = {nullptr};
    const std::string uri = "http://127.0.0.1:" + std::to_string(relayEndpoint_->port());
    g_autoptr(WebKitNetworkProxySettings) settings = webkit_network_proxy_settings_new(uri.c_str(), noIgnoredHosts);
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  }
}

std::optional<std::uint16_t> WebKitWebsiteDataStore::relayPort() const {
  if (!relayEndpoint_) return std::nullopt;
  return relayEndpoint_->port();
}

void WebKitWebsiteDataStore::checkProxyAnswers(std::function<void(bool answers)> done) {
  if (!relayEndpoint_) {
    core::mainLoop().post([done = std::move(done)] { done(true); });
    return;
  }
  relayEndpoint_->checkUpstream([done = std::move(done)](bool answers) {
    core::mainLoop().post([done, answers] { done(answers); });
  });
}

}  // namespace tamberlyne::browser::gtk
