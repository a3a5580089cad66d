// The ground the adapter stands on: a bare WebKitGTK view on an ephemeral session with a custom proxy loads every
// request of a page through an authenticating tinyproxy, and the origin never sees a direct connection; but the
// site gets the proxy's credentials.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "MainContextWait.h"
#include "OriginServer.h"
#include "TestSupport.h"
#include "Tinyproxy.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;

struct LoadProbe {
  bool finished = false;
  bool failed = false;
  int proxyChallenges = 0;
  std::string username;
  std::string password;
};

class RawWebKitProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check()) << "needs a display (run under xvfb-run)"; }

  testing::TempDir dir;
  TestCertificate certificate = TestCertificate::generate(dir.path() / "tls");
  OriginServer origin{certificate};
  Tinyproxy proxy{dir.path() / "proxyA", {"userA", "passA", "127.0.0.2"}};
};

TEST_F(RawWebKitProxyTest, PageSubresourceAndIconGoOnlyThroughTheAuthenticatingProxy) {
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  const std::string proxyUri = "http://127.0.0.1:" + std::to_string(proxy.port());
  const char* const noIgnoredHosts[] = {nullptr};
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxyUri.c_str(), noIgnoredHosts);
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
  webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), TRUE);
  GTlsCertificate* tls = g_tls_certificate_new_from_file(certificate.certificateFile.c_str(), nullptr);
  ASSERT_NE(tls, nullptr);
  webkit_network_session_allow_tls_certificate_for_host(session, tls, "127.0.0.1");
  g_object_unref(tls);

  GtkWidget* window = gtk_window_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));

  LoadProbe probe{.username = "userA", .password = "passA"};
  g_signal_connect(view, "authenticate", G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request,
                                                          LoadProbe* p) -> gboolean {
                     if (!webkit_authentication_request_is_for_proxy(request)) return FALSE;
                     ++p->proxyChallenges;
                     WebKitCredential* credential = webkit_credential_new(p->username.c_str(), p->password.c_str(),
                                                                          WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
                     webkit_authentication_request_authenticate(request, credential);
                     webkit_credential_free(credential);
                     return TRUE;
                   }),
                   &probe);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, LoadProbe* p) {
                     if (event == WEBKIT_LOAD_FINISHED) p->finished = true;
                   }),
                   &probe);
  g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error,
                                                       LoadProbe* p) -> gboolean {
                     ADD_FAILURE() << g_quark_to_string(error->domain) << " " << error->code << " " << error->message;
                     p->failed = true;
                     return TRUE;
                   }),
                   &probe);

  for (const std::string& url : {origin.httpUrl("/page"), origin.httpsUrl("/page")}) {
    probe.finished = false;
    webkit_web_view_load_uri(view, url.c_str());
    ASSERT_TRUE(runUntil([&] { return probe.finished; }, 20s)) << url;
    EXPECT_FALSE(probe.failed);
  }
  runUntil([&] { return origin.requestsFor("/icon.png").size() >= 1; }, 5s);

  EXPECT_GE(probe.proxyChallenges, 1);
  EXPECT_EQ(origin.requestsFor("/page").size(), 2u);
  EXPECT_EQ(origin.requestsFor("/sub.png").size(), 2u);
  EXPECT_GE(origin.requestsFor("/icon.png").size(), 1u);
  for (const auto& request : origin.requests()) EXPECT_EQ(request.peerAddress, "127.0.0.2") << request.path;
  EXPECT_GE(proxy.countRequests("CONNECT "), 1);
  EXPECT_GE(proxy.countRequests("GET http://"), 1);
  // Why the program puts a relay of its own between WebKit and the proxy: the engine sends the credentials it
  // opened a tunnel with on the requests inside the tunnel, to the site. This is also the control case that shows
  // the suite's check for credentials reaching a site can fail.
  int leaked = 0;
  for (const auto& request : origin.requests())
    if (request.scheme == "https" && request.proxyAuthorization.find("Basic ") == 0) ++leaked;
  EXPECT_GE(leaked, 1);

  gtk_window_destroy(GTK_WINDOW(window));
  g_object_unref(session);
}

}  // namespace
}  // namespace tamberlyne::e2e
