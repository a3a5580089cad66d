/*
 * Adapts one WebKitWebView to the engine-neutral WebView. The constructor builds the view on its
 * store's network session with restrictive settings and connects every signal to a static handler
 * that receives the adapter as user data. Handlers turn WebKit events into the tab's callbacks,
 * tagging load events with a navigation id that counts up on each load start, and track whether
 * the current load committed or failed so a failure goes to the right callback and a failed load
 * is not also reported as finished. One cancellable, cancelled in the destructor, ends pending
 * snapshots and media scripts with the adapter.
 */
#include "browser/gtk/WebKitWebViewAdapter.h"

#include <libsoup/soup.h>

#include <string_view>

#include "browser/gtk/TexturePng.h"
#include "browser/gtk/WebKitNavigationError.h"
#include "core/ExceptionBoundary.h"

namespace tamberlyne::browser::gtk {
namespace {

// Media are paused from a script world of our own, so the page can neither see nor fake the list of what we paused.
constexpr const char* kMediaWorld = "tamberlyne-media";
// Records each element it pauses in a world-local array so the resume script restarts only those;
// media already paused stay paused.
constexpr const char* kSuspendMediaScript =
    "window.__tbPaused = [];"
    "for (const m of document.querySelectorAll('video, audio')) {"
    "  if (!m.paused) { m.pause(); window.__tbPaused.push(m); }"
    "}";
// The `|| []` covers a resume in a document loaded after the suspend, where the array was never
// made; a refused play() is caught so the script does not end in a rejected promise.
constexpr const char* kResumeMediaScript =
    "for (const m of (window.__tbPaused || [])) { m.play().catch(() => {}); }"
    "window.__tbPaused = [];";

// Counts by walking the headers with a callback that increments the counter passed as user data; a
// response without a header set counts as zero.
std::size_t headerCount(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return 0;
  std::size_t count = 0;
  soup_message_headers_foreach(
      headers, [](const char*, const char*, gpointer data) { ++*static_cast<std::size_t*>(data); }, &count);
  return count;
}

// Returns a new settings object the caller owns; the constructor frees its reference once the view
// holds the settings. Without a user agent in the options WebKit's default one stays.
WebKitSettings* makeSettings(const WebViewOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  // WebRTC can reveal local and public addresses outside the proxy; pages may open windows only on a user gesture.
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());
  return settings;
}

// Allocated per snapshot and passed as the async call's user data; finishSnapshot takes ownership
// at once, so it is freed on every outcome, cancellation included.
struct SnapshotCall {
  std::function<void(SnapshotResult)> completion;
};

void finishSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkTexture) texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // The outcomes are checked in order: an error, then no texture, then a texture that cannot be
  // encoded, and only then a PNG.
  if (error) {
    // Cancelled: the view is gone, nobody waits.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      call->completion({SnapshotResult::Status::failed, {}, error->message});
    return;
  }
  if (!texture) {
    call->completion({SnapshotResult::Status::noImage, {}, {}});
    return;
  }
  PngBytes png = pngBytesOf(texture);
  if (png.empty()) {
    call->completion({SnapshotResult::Status::encodingFailed, {}, {}});
    return;
  }
  call->completion({SnapshotResult::Status::ok, std::move(png), {}});
}

}  // namespace

// A null action, a request without a URI or an address that does not parse leaves the url empty;
// hasTargetFrame is set only for a non-empty frame name.
NavigationAction navigationActionFrom(WebKitNavigationAction* action) {
  NavigationAction result;
  if (!action) return result;
  if (WebKitURIRequest* request = webkit_navigation_action_get_request(action)) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri && *uri) result.url = Url::parseEngineAddress(uri);
  }
  const char* frameName = webkit_navigation_action_get_frame_name(action);
  result.hasTargetFrame = frameName && *frameName;
  result.isUserGesture = webkit_navigation_action_is_user_gesture(action);
  return result;
}

WebKitWebViewAdapter::WebKitWebViewAdapter(std::shared_ptr<WebKitWebsiteDataStore> store,
                                           const WebViewOptions& options,
                                           std::function<void(const WebView&)> onDestroyed)
    : store_(std::move(store)),
      cancellable_(core::GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
      onDestroyed_(std::move(onDestroyed)) {
  // Freed when the constructor returns; the view keeps its own reference to the settings.
  g_autoptr(WebKitSettings) settings = makeSettings(options);
  // The session is construct-only: the view can never load anything outside its store.
  view_ = core::GObjectPtr<WebKitWebView>::adoptFloating(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", store_->session(), "settings", settings, nullptr)));
  // Sets the canvas colour and opacity before any load, so the view starts in the state
  // paintCanvas derives from the current flags.
  paintCanvas();

  WebKitWebView* view = view_.get();
  // Every handler gets `this` as user data; the destructor disconnects them all by that pointer,
  // so none runs on a destroyed adapter.
  g_signal_connect(view, "load-changed", G_CALLBACK(core::guardedCallback<&handleLoadChanged>()), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(core::guardedCallback<&handleLoadFailed>()), this);
  g_signal_connect(view, "load-failed-with-tls-errors",
                   G_CALLBACK(core::guardedCallback<&handleLoadFailedWithTlsErrors>()), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(core::guardedCallback<&handleAuthenticate>()), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(core::guardedCallback<&handleDecidePolicy>()), this);
  g_signal_connect(view, "create", G_CALLBACK(core::guardedCallback<&handleCreate>()), this);
  // Title, URI and favicon changes share one handler, which tells them apart by the property name.
  g_signal_connect(view, "notify::title", G_CALLBACK(core::guardedCallback<&handleNotify>()), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(core::guardedCallback<&handleNotify>()), this);
  g_signal_connect(view, "notify::favicon", G_CALLBACK(core::guardedCallback<&handleNotify>()), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(core::guardedCallback<&handleWebProcessTerminated>()),
                   this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(core::guardedCallback<&handleScriptDialog>()), this);
  // Nor a print dialog on a page's request.
  g_signal_connect(view, "print",
                   G_CALLBACK(core::guardedCallback(
                       [](WebKitWebView*, WebKitPrintOperation*, WebKitWebViewAdapter*) { return TRUE; })),
                   this);
}

// Cancelling first makes pending snapshots end cancelled, so their completions never run, and
// makes unfinished media scripts stop. Disconnecting next keeps handlers from running while
// loading is stopped. Last, the engine's callback erases the widget entry keyed by this adapter's
// address.
WebKitWebViewAdapter::~WebKitWebViewAdapter() {
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  // A let-go view (closed tab, burned identity) must not go on talking to the network while the container drops it.
  webkit_web_view_stop_loading(view_.get());
  if (onDestroyed_) onDestroyed_(*this);
}

void WebKitWebViewAdapter::load(const Url& url) {
  // The request is built from the URL's absolute string and freed here; the view keeps its own
  // reference while loading.
  g_autoptr(WebKitURIRequest) request = webkit_uri_request_new(url.absoluteString().c_str());
  webkit_web_view_load_request(view_.get(), request);
}

void WebKitWebViewAdapter::reload() { webkit_web_view_reload(view_.get()); }
void WebKitWebViewAdapter::stopLoading() { webkit_web_view_stop_loading(view_.get()); }
void WebKitWebViewAdapter::goBack() { webkit_web_view_go_back(view_.get()); }
void WebKitWebViewAdapter::goForward() { webkit_web_view_go_forward(view_.get()); }
bool WebKitWebViewAdapter::canGoBack() const { return webkit_web_view_can_go_back(view_.get()); }
bool WebKitWebViewAdapter::canGoForward() const { return webkit_web_view_can_go_forward(view_.get()); }

// An empty URI, the view before any load, gives no URL, as does an address that does not parse.
std::optional<Url> WebKitWebViewAdapter::url() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (!uri || !*uri) return std::nullopt;
  return Url::parseEngineAddress(uri);
}

// Unlike url(), an empty title is returned as an empty string; only a missing title gives none.
std::optional<std::string> WebKitWebViewAdapter::title() const {
  const char* title = webkit_web_view_get_title(view_.get());
  if (!title) return std::nullopt;
  return std::string(title);
}

void WebKitWebViewAdapter::setMediaPlaybackSuspended(bool suspended) {
  if (suspended == mediaSuspended_) return;  // a resume never runs without its suspend
  mediaSuspended_ = suspended;
  webkit_web_view_set_is_muted(view_.get(), suspended);
  webkit_web_view_evaluate_javascript(view_.get(), suspended ? kSuspendMediaScript : kResumeMediaScript, -1,
                                      kMediaWorld, nullptr, cancellable_.get(), nullptr, nullptr);
}

double WebKitWebViewAdapter::zoomLevel() const { return webkit_web_view_get_zoom_level(view_.get()); }
void WebKitWebViewAdapter::setZoomLevel(double level) { webkit_web_view_set_zoom_level(view_.get(), level); }

// Only the visible region is captured; the completion is called from finishSnapshot, and never if
// the adapter is destroyed first.
void WebKitWebViewAdapter::snapshot(std::function<void(SnapshotResult)> completion) {
  webkit_web_view_get_snapshot(view_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               cancellable_.get(), core::guardedCallback<&finishSnapshot>(),
                               new SnapshotCall{std::move(completion)});
}

// Repaints at once so the page already shown gets the new canvas, not only the next document.
void WebKitWebViewAdapter::setShownInDarkPalette(bool dark) {
  darkPalette_ = dark;
  paintCanvas();
}

void WebKitWebViewAdapter::paintCanvas() {
  // WebKit paints this colour under every document, and a page's own background over it; a page that takes the dark
  // colour scheme gets WebKit's dark canvas instead, but only when the colour is opaque before its document is styled.
  // So the canvas is set for every document while the palette is dark, and the view shows nothing until a page has
  // committed: the empty tab keeps the window's background.
  const GdkRGBA colour = darkPalette_ ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
  // In the light palette the canvas is fully transparent, so a page without its own background
  // shows the window behind it.
  webkit_web_view_set_background_color(view_.get(), &colour);
  // Opacity 0 hides the page while the widget keeps its place in the layout.
  gtk_widget_set_opacity(widget(), showsPage_ ? 1 : 0);
}

// Each load start gets the next id, and both flags are cleared so the previous load's commit or
// failure cannot steer how this load is reported.
void WebKitWebViewAdapter::startNavigation() {
  ++navigation_.value;
  committed_ = false;
  failed_ = false;
}

void WebKitWebViewAdapter::handleLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebKitWebViewAdapter* self) {
  // Taken before the switch: redirect, commit and finish are reported under the current id, while
  // a start reports the id it has just made. For example, with navigation 3 current, a start makes
  // it 4 and reports 4, and the later commit is reported as 4 too.
  const NavigationId id = self->navigation_;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->startNavigation();
      if (self->callbacks().onLoadStarted) self->callbacks().onLoadStarted(self->navigation_, self->url());
      break;
    case WEBKIT_LOAD_REDIRECTED:
      if (self->callbacks().onLoadRedirected) self->callbacks().onLoadRedirected(id);
      break;
    case WEBKIT_LOAD_COMMITTED: {
      self->committed_ = true;
      // Until a page commits, the view still shows the document before.
      const char* uri = webkit_web_view_get_uri(view);
      // An empty URI or about:blank is not a page: the view stays invisible and the empty tab
      // keeps the window's background.
      self->showsPage_ = uri && *uri && std::string_view(uri) != "about:blank";
      self->paintCanvas();
      if (self->callbacks().onLoadCommitted) self->callbacks().onLoadCommitted(id);
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      // WebKit finishes every failed load too; the tab has already heard of the failure.
      if (!self->failed_ && self->callbacks().onLoadFinished) self->callbacks().onLoadFinished(id);
      break;
  }
}

gboolean WebKitWebViewAdapter::handleLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* failingUri, GError* error,
                                                WebKitWebViewAdapter* self) {
  // Set before reporting so the finish that WebKit sends after a failure stays silent.
  self->failed_ = true;
  std::optional<std::string> failing;
  // The failing URL is normalised through the engine address parser when it parses, else kept as
  // the raw text; an empty or missing URI gives none.
  if (failingUri && *failingUri) {
    const auto url = Url::parseEngineAddress(failingUri);
    failing = url ? url->absoluteString() : std::string(failingUri);
  }
  const NavigationError reported = navigationErrorFrom(error, std::move(failing));
  // A failure before the commit is reported as provisional, one after it as a failure of the
  // committed page.
  const auto& report = self->committed_ ? self->callbacks().onLoadFailed : self->callbacks().onProvisionalLoadFailed;
  if (report) report(self->navigation_, reported);
  return TRUE;  // never WebKit's own error page: the tab shows ours
}

gboolean WebKitWebViewAdapter::handleLoadFailedWithTlsErrors(WebKitWebView*, const char*, GTlsCertificate*,
                                                             GTlsCertificateFlags, WebKitWebViewAdapter*) {
  return FALSE;  // WebKit then reports load-failed with the TLS error, which the tab classifies
}

// A missing host becomes an empty string and the port is narrowed to 16 bits; without a callback
// the request is handled by default.
gboolean WebKitWebViewAdapter::handleAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                                  WebKitWebViewAdapter* self) {
  const char* host = webkit_authentication_request_get_host(request);
  const AuthChallenge challenge{static_cast<bool>(webkit_authentication_request_is_for_proxy(request)),
                                static_cast<bool>(webkit_authentication_request_is_retry(request)), host ? host : "",
                                static_cast<std::uint16_t>(webkit_authentication_request_get_port(request))};
  const AuthAnswer answer = self->callbacks().onAuthenticationChallenge ? self->callbacks().onAuthenticationChallenge(challenge)
                                                            : AuthAnswer::defaultHandling;
  switch (answer) {
    case AuthAnswer::cancel:
      webkit_authentication_request_cancel(request);
      break;
    case AuthAnswer::defaultHandling:
      // Continue without credentials: the server's own answer shows, never WebKit's login dialog.
      webkit_authentication_request_authenticate(request, nullptr);
      break;
  }
  // TRUE tells WebKit the request has been dealt with, so it adds no handling of its own.
  return TRUE;
}

gboolean WebKitWebViewAdapter::handleDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                                  WebKitPolicyDecisionType type, WebKitWebViewAdapter* self) {
  // Only new-window and response decisions are ours; navigation decisions and any other type get
  // WebKit's default by returning FALSE.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return self->decideNewWindow(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

// Without a callback WebKit decides; otherwise any answer other than ignore lets the new window
// action go on.
gboolean WebKitWebViewAdapter::decideNewWindow(WebKitNavigationPolicyDecision* decision) {
  if (!callbacks().onNewWindowAction) return FALSE;
  const NavigationAction action =
      navigationActionFrom(webkit_navigation_policy_decision_get_navigation_action(decision));
  if (callbacks().onNewWindowAction(action) == PolicyAnswer::ignore)
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  else
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

// Only the main frame's main resource reaches the callback; subresources and responses whose URI
// does not parse get WebKit's default. The Proxy-Status header is passed as is, empty when absent.
gboolean WebKitWebViewAdapter::decideResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) || !callbacks().onMainResourceResponse) return FALSE;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_response_get_uri(response);
  const std::optional<Url> url = uri ? Url::parseEngineAddress(uri) : std::nullopt;
  if (!url) return FALSE;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* proxyStatus = headers ? soup_message_headers_get_one(headers, "Proxy-Status") : nullptr;
  const MainResourceResponse seen{*url, static_cast<int>(webkit_uri_response_get_status_code(response)),
                                  headerCount(response), proxyStatus ? proxyStatus : ""};
  if (callbacks().onMainResourceResponse(navigation_, seen) == PolicyAnswer::allow) return FALSE;  // WebKit's default
  // Ignoring the main resource stops the load of that response; TRUE tells WebKit the decision was
  // made here.
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

GtkWidget* WebKitWebViewAdapter::handleCreate(WebKitWebView*, WebKitNavigationAction* action,
                                              WebKitWebViewAdapter* self) {
  // The action goes to the tab layer, which decides whether to open it as a tab.
  if (self->callbacks().onCreateWebViewRequest) self->callbacks().onCreateWebViewRequest(navigationActionFrom(action));
  return nullptr;  // never a WebKit-made view: a page's window becomes a tab of its own, with its own store
}

// Title and URI changes only notify, the callbacks read the new values themselves; a favicon
// change carries its image.
void WebKitWebViewAdapter::handleNotify(WebKitWebView*, GParamSpec* property, WebKitWebViewAdapter* self) {
  const std::string_view name = g_param_spec_get_name(property);
  if (name == "title") {
    if (self->callbacks().onTitleChanged) self->callbacks().onTitleChanged();
  } else if (name == "uri") {
    if (self->callbacks().onURLChanged) self->callbacks().onURLChanged();
  } else if (name == "favicon") {
    self->reportFavicon();
  }
}

void WebKitWebViewAdapter::reportFavicon() {
  // Not unreferenced here: the texture is only borrowed for encoding.
  GdkTexture* texture = webkit_web_view_get_favicon(view_.get());  // the view's own reference
  if (!texture || !callbacks().onFaviconChanged) return;  // a navigation never clears the icon
  // Encoded once and shared read-only; an icon that cannot be encoded is dropped rather than
  // reported as empty.
  auto image = std::make_shared<const PngBytes>(pngBytesOf(texture));
  if (!image->empty()) callbacks().onFaviconChanged(std::move(image));
}

gboolean WebKitWebViewAdapter::handleScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, WebKitWebViewAdapter*) {
  // No page dialog is ever shown: an alert passes at once, a confirmation or prompt is declined (false, null), and
  // a page cannot keep the user from leaving it.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  // TRUE marks every script dialog as handled, so WebKit shows none of its own.
  return TRUE;
}

// Maps WebKit's three termination reasons to the tab's; without a callback nothing is reported,
// and a reason outside the three passes unreported.
void WebKitWebViewAdapter::handleWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                      WebKitWebViewAdapter* self) {
  if (!self->callbacks().onWebProcessTerminated) return;
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      self->callbacks().onWebProcessTerminated(WebProcessTerminationReason::crashed);
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      self->callbacks().onWebProcessTerminated(WebProcessTerminationReason::exceededMemoryLimit);
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      self->callbacks().onWebProcessTerminated(WebProcessTerminationReason::terminatedByApi);
      break;
  }
}

}  // namespace tamberlyne::browser::gtk
