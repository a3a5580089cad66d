// The floor the product is measured against: one GTK window, one WebKitGTK view per proxy, each view with its own
// ephemeral network session pointed at its proxy and the proxy's challenge answered in "authenticate". Nothing
// else: no tab model, no chrome. Prints one report line when every view has loaded, then exits.
//
//   bench_bare_webkit URL HOST:PORT:USER:PASSWORD...
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <vector>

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

int main(int argc, char** argv) {
  processStartNs();
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s URL HOST:PORT:USER:PASSWORD...\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  std::vector<ProxyArgument> proxies;
  for (int i = 2; i < argc; ++i) proxies.push_back(ProxyArgument::parse(argv[i]));

  gtk_init();
  const std::size_t total = proxies.size();
  std::size_t loaded = 0;
  LoadWatch watch([&](WebKitWebView*, bool ok) {
    if (!ok) {
      std::fprintf(stderr, "a load failed\n");
      std::fflush(stderr);
      _exit(1);
    }
    if (++loaded < total) return;
    const double elapsedMs = static_cast<double>(monotonicNs() - processStartNs()) / 1e6;
    std::printf("%s\n", reportLine("bare", elapsedMs, measureTree(getpid())).c_str());
    std::fflush(stdout);
    _exit(0);
  });

  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
  GtkWidget* stack = gtk_stack_new();
  gtk_window_set_child(GTK_WINDOW(window), stack);
  for (const auto& proxy : proxies) {
    GtkWidget* view = makeView(proxy);
    gtk_stack_add_child(GTK_STACK(stack), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  }
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_window_present(GTK_WINDOW(window));
  for (;;) g_main_context_iteration(nullptr, TRUE);
}
