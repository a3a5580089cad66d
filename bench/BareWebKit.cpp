// The floor the product is measured against: one GTK window, one WebKitGTK view per proxy, each view with its own
// ephemeral network session pointed at its proxy and the proxy's challenge answered in "authenticate". Nothing
// else: no tab model, no chrome. Prints one report line when every view has loaded, then closes its window and
// returns from main (the harness times that teardown), printing "step:" lines for its start-up and its quit.
//
//   bench_bare_webkit URL HOST:PORT:USER:PASSWORD...
//   bench_bare_webkit --burn ROUNDS URL HOST:PORT:USER:PASSWORD...
// The second form keeps one view and, once it has loaded, alternates a reload with what a burn is to the engine
// alone (a new session on the next proxy and a new view in place of the old), reporting each until loaded.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FirstFrame.h"
#include "LoadWatch.h"
#include "ProcessTree.h"
#include "ProxyArgument.h"

namespace {

using namespace tamberlyne::bench;

gboolean answerProxyChallenge(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  if (!webkit_authentication_request_is_for_proxy(request)) return FALSE;
  const auto* proxy = static_cast<const ProxyArgument*>(data);
  WebKitCredential* credential = webkit_credential_new(proxy->username.c_str(), proxy->password.c_str(),
                                                       WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

GtkWidget* makeView(const ProxyArgument& proxy) {
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  const char* const noIgnoredHosts[] = {nullptr};
  const std::string uri = "http://" + proxy.host + ":" + std::to_string(proxy.port);
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(uri.c_str(), noIgnoredHosts);
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
  g_object_unref(session);  // the view keeps it
  g_signal_connect(view, "authenticate", G_CALLBACK(answerProxyChallenge), const_cast<ProxyArgument*>(&proxy));
  return view;
}

}  // namespace

// Alternates a plain reload of the view and its replacement by a new view on a new session and the next proxy.
class BurnRounds {
 public:
  BurnRounds(GtkWidget* stack, std::string url, const std::vector<ProxyArgument>& proxies, int rounds)
      : stack_(stack), url_(std::move(url)), proxies_(proxies), remaining_(rounds * 2) {}

  void start() { replace(); }

  void pageLoaded() {
    if (stepStartNs_) std::printf("%s\n", reportLine(burning_ ? "bare-burn" : "bare-reload",
                                                      static_cast<double>(monotonicNs() - *stepStartNs_) / 1e6,
                                                      measureTree(getpid()), framesPainted()).c_str());
    std::fflush(stdout);
    if (remaining_-- == 0) _exit(0);
    g_timeout_add_once(150, [](gpointer self) { static_cast<BurnRounds*>(self)->step(); }, this);
  }

 private:
  void step() {
    burning_ = stepStartNs_.has_value() && !burning_;
    stepStartNs_ = monotonicNs();
    if (burning_) {
      replace();
    } else {
      webkit_web_view_reload(WEBKIT_WEB_VIEW(view_));
    }
  }

  void replace() {
    GtkWidget* view = makeView(proxies_[next_++ % proxies_.size()]);
    gtk_stack_add_child(GTK_STACK(stack_), view);
    gtk_stack_set_visible_child(GTK_STACK(stack_), view);
    if (view_) gtk_stack_remove(GTK_STACK(stack_), view_);
    view_ = view;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url_.c_str());
  }

  GtkWidget* stack_;
  std::string url_;
  const std::vector<ProxyArgument>& proxies_;
  int remaining_;
  std::size_t next_ = 0;
  GtkWidget* view_ = nullptr;
  bool burning_ = false;
  std::optional<std::int64_t> stepStartNs_;
};

int main(int argc, char** argv) {
  processStartNs();
  reportStep("main");
  std::vector<std::string> args(argv + 1, argv + argc);
  int burnRounds = 0;
  if (args.size() >= 2 && args[0] == "--burn") {
    burnRounds = std::stoi(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: %s [--burn ROUNDS] URL HOST:PORT:USER:PASSWORD...\n", argv[0]);
    return 2;
  }
  const std::string url = args[0];
  std::vector<ProxyArgument> proxies;
  for (std::size_t i = 1; i < args.size(); ++i) proxies.push_back(ProxyArgument::parse(args[i]));

  gtk_init();
  reportStep("gtk start-up");
  countFrames();
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
  GtkWidget* stack = gtk_stack_new();
  gtk_window_set_child(GTK_WINDOW(window), stack);

  BurnRounds burn(stack, url, proxies, burnRounds);
  const std::size_t total = proxies.size();
  std::size_t loaded = 0;
  bool quitting = false;
  LoadWatch watch([&](WebKitWebView*, bool ok) {
    if (!ok) {
      std::fprintf(stderr, "a load failed\n");
      std::fflush(stderr);
      _exit(1);
    }
    if (burnRounds > 0) {
      burn.pageLoaded();
      return;
    }
    if (++loaded != total) return;
    const double elapsedMs = static_cast<double>(monotonicNs() - processStartNs()) / 1e6;
    std::printf("%s\n", reportLine("bare", elapsedMs, measureTree(getpid()), framesPainted()).c_str());
    std::fflush(stdout);
    reportStep("quit");
    quitting = true;
  });
  watch.attach(WEBKIT_TYPE_WEB_VIEW);

  if (burnRounds > 0) {
    burn.start();
  } else {
    for (const auto& proxy : proxies) {
      GtkWidget* view = makeView(proxy);
      gtk_stack_add_child(GTK_STACK(stack), view);
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    }
    reportStep("views made");
  }
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_window_present(GTK_WINDOW(window));
  while (!quitting) g_main_context_iteration(nullptr, TRUE);
  // A plain program's quit: its window (and with it every view) destroyed, pending work run, then exit.
  gtk_window_destroy(GTK_WINDOW(window));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return 0;
}
