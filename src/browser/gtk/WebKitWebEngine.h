#pragma once
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <unordered_map>

#include "browser/WebEngine.h"
#include "browser/gtk/WebViewWidgets.h"
#include "proxy/ProxyRelay.h"

namespace tamberlyne::browser::gtk {

// The WebEngine over WebKitGTK: every store is its own ephemeral network session, every view a WebKitWebView.
// Start-up makes one for the process, after GTK is initialised. The engine owns the proxy relay that proxied stores
// talk to; destroying the engine (quit) closes every relay endpoint still open. It knows the widget of every view it
// made and that is still alive.
class WebKitWebEngine final : public WebEngine, public WebViewWidgets {
 public:
  struct Options {
    // Called on every new session before any view exists; tests use it to trust their own certificate.
    std::function<void(WebKitNetworkSession*)> configureSession;
  };

  WebKitWebEngine();
  explicit WebKitWebEngine(Options options);

  std::shared_ptr<WebsiteDataStore> makeWebsiteDataStore(const core::Uuid& identifier,
                                                         const std::optional<proxy::AuthProxy>& proxy) override;
  // The store must be one this engine made.
  std::unique_ptr<WebView> makeWebView(std::shared_ptr<WebsiteDataStore> store, const WebViewOptions& options) override;
  // The view's WebKitWebView.
  GtkWidget* widgetFor(const WebView& view) const override;

  const proxy::ProxyRelay& relay() const { return relay_; }

 private:
  using Widgets = std::unordered_map<const WebView*, GtkWidget*>;

  Options options_;
  proxy::ProxyRelay relay_;
  // Each view takes its own entry out as it goes, also when it outlives the engine.
  std::shared_ptr<Widgets> widgets_ = std::make_shared<Widgets>();
};

}  // namespace tamberlyne::browser::gtk
