#pragma once
#include <webkit/webkit.h>

#include <functional>
#include <memory>

#include "browser/WebView.h"
#include "browser/gtk/WebKitWebsiteDataStore.h"
#include "core/GObjectPtr.h"

namespace tamberlyne::browser::gtk {

// A WebKitWebView behind the WebView seam. It numbers navigations itself (WebKitGTK has no navigation object), hides
// the "finished" that WebKit sends after every failure, and suppresses WebKit's own error pages, login dialogs and
// script dialogs.
// Errors go out read into the seam's terms (see navigationErrorFrom), with WebKit's domain text, code and message;
// the tab's delegate reads them together with what it saw of the navigation (challenges, the main response,
// redirects).
//
// Ownership: the tab owns the adapter; the adapter holds the WebKitWebView and its store (so the store's session
// lives at least as long as the view). The web-view container parents the widget while the tab is shown. On
// destruction every signal is disconnected and pending snapshots and scripts are cancelled, so no callback reaches
// a tab that let go of this view.
class WebKitWebViewAdapter final : public WebView {
 public:
  // `onDestroyed` hears of the adapter's end, last of all.
  WebKitWebViewAdapter(std::shared_ptr<WebKitWebsiteDataStore> store, const WebViewOptions& options,
                       std::function<void(const WebView&)> onDestroyed = nullptr);
  ~WebKitWebViewAdapter() override;
  WebKitWebViewAdapter(const WebKitWebViewAdapter&) = delete;
  WebKitWebViewAdapter& operator=(const WebKitWebViewAdapter&) = delete;

  void load(const Url& url) override;
  void reload() override;
  void stopLoading() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  std::optional<Url> url() const override;
  std::optional<std::string> title() const override;
  void setMediaPlaybackSuspended(bool suspended) override;
  double zoomLevel() const override;
  void setZoomLevel(double level) override;
  void snapshot(std::function<void(SnapshotResult)> completion) override;
  void setShownInDarkPalette(bool dark) override;

  WebKitWebView* webKitView() const { return view_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  const std::shared_ptr<WebKitWebsiteDataStore>& store() const { return store_; }

 private:
  static void handleLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebKitWebViewAdapter* self);
  static gboolean handleLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* failingUri, GError* error,
                                   WebKitWebViewAdapter* self);
  static gboolean handleLoadFailedWithTlsErrors(WebKitWebView* view, const char* failingUri,
                                                GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                                WebKitWebViewAdapter* self);
  static gboolean handleAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                     WebKitWebViewAdapter* self);
  static gboolean handleDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, WebKitWebViewAdapter* self);
  static GtkWidget* handleCreate(WebKitWebView* view, WebKitNavigationAction* action, WebKitWebViewAdapter* self);
  static void handleNotify(WebKitWebView* view, GParamSpec* property, WebKitWebViewAdapter* self);
  static gboolean handleScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, WebKitWebViewAdapter* self);
  static void handleWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         WebKitWebViewAdapter* self);

  void startNavigation();
  gboolean decideNewWindow(WebKitNavigationPolicyDecision* decision);
  gboolean decideResponse(WebKitResponsePolicyDecision* decision);
  void reportFavicon();
  void paintCanvas();

  std::shared_ptr<WebKitWebsiteDataStore> store_;
  core::GObjectPtr<WebKitWebView> view_;
  core::GObjectPtr<GCancellable> cancellable_;

  // Bookkeeping of the current navigation.
  NavigationId navigation_{0};
  bool committed_ = false;
  bool failed_ = false;

  bool mediaSuspended_ = false;
  // What the view paints: the white canvas under its documents in the dark palette, and nothing at all until a page
  // has committed.
  bool darkPalette_ = false;
  bool showsPage_ = false;  // the last committed document is a page, not the empty about:blank
  std::function<void(const WebView&)> onDestroyed_;
};

// Navigation action → the seam's value (none for an address that does not parse).
NavigationAction navigationActionFrom(WebKitNavigationAction* action);

}  // namespace tamberlyne::browser::gtk
