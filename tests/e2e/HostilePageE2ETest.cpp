// Hostile or broken pages leave the program responsive and the window's books straight: a page asking for a
// hundred windows, a web process that dies. Also the snapshot of a real page.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <filesystem>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"
#include "browser/gtk/WebKitWebViewAdapter.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;

class HostilePageE2ETest : public BrowserE2EFixture {
 protected:
  WebKitWebView* webKitView(browser::TabModel& tab) {
    auto* adapter = dynamic_cast<browser::gtk::WebKitWebViewAdapter*>(&tab.webView());
    return adapter ? adapter->webKitView() : nullptr;
  }
  void runScript(browser::TabModel& tab, const char* script) {
    webkit_web_view_evaluate_javascript(webKitView(tab), script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(HostilePageE2ETest, AWindowFloodNeverOutgrowsTheSlotsAndEveryOpenedTabKeepsToItsProxy) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_), authProxy(proxyC_)}});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/flood"), "flood"), "flood");
  origin_.clear();
  runScript(tab(0), "document.getElementById('open').click();");
  ASSERT_TRUE(runUntil([&] { return state.tabs.get().size() > 1; }, 10s));
  runFor(2s);  // let the flood play out
  const auto tabCount = static_cast<std::int64_t>(state.tabs.get().size());
  EXPECT_LE(tabCount, 20);
  EXPECT_EQ(sessions_.activeSessions.get(), tabCount);
  for (const auto& peer : peers()) EXPECT_NE(peer, kDirectAddress);

  while (state.tabs.get().size() > 1) state.closeTab(state.tabs.get().back()->id());
  EXPECT_EQ(sessions_.activeSessions.get(), 1);
}

TEST_F(HostilePageE2ETest, ADeadWebProcessIsReportedOnceAndTheTabLoadsAgain) {
  openWindow({.proxies = {authProxy(proxyA_)}});
  auto& crashed = tab(0);
  ASSERT_EQ(loadForTitle(crashed, origin_.httpUrl("/page"), "page"), "page");
  webkit_web_view_terminate_web_process(webKitView(crashed));
  ASSERT_TRUE(runUntil([&] { return !crashReporter_.nonFatals.empty(); }, 10s));
  runFor(300ms);
  ASSERT_EQ(crashReporter_.nonFatals.size(), 1u);
  EXPECT_NE(crashReporter_.nonFatals.front().localizedDescription.find("terminated for tab " + crashed.id().toString()),
            std::string::npos);
  EXPECT_TRUE(crashed.showsErrorPage());
  EXPECT_EQ(loadForTitle(crashed, origin_.httpUrl("/echo"), "cookie"), "cookie=;storage=");
  EXPECT_FALSE(crashed.showsErrorPage());
}

// The engine keeps characters such as "|", "^" and "{" unencoded in the addresses it reports; the tab still
// knows where it is, so closing, duplicating and burning act on that page.
TEST_F(HostilePageE2ETest, AnAddressWithCharactersAUriMayNotHoldIsStillTheTabsAddress) {
  auto& state = openWindow({});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/page"), "page"), "page");
  runScript(tab(0), "location.href = '/opened?family=a|b^c&json={}&off=100%';");
  ASSERT_TRUE(runUntil([&] { return tab(0).title.get() == "opened"; }, 10s));
  const auto current = tab(0).currentURL();
  ASSERT_TRUE(current.has_value());
  EXPECT_NE(current->absoluteString().find("/opened?family=a"), std::string::npos) << current->absoluteString();
  EXPECT_EQ(tab(0).addressText.get(), current->absoluteString());
  state.addTab(std::nullopt);
  state.closeTab(tab(0).id());
  ASSERT_EQ(state.closedTabsStack.get().size(), 1u);
  EXPECT_EQ(state.closedTabsStack.get().back(), *current);
}

// A page cannot put files on the user's disk: a download is cancelled before it can choose where to go, and the
// tab ends its load quietly, as an interrupted load does.
TEST_F(HostilePageE2ETest, DownloadsAreRefused) {
  openWindow({});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/page"), "page"), "page");
  struct Seen {
    std::filesystem::path destination;
    bool failed = false;
    bool finished = false;
  } seen{dir_.path() / "downloaded.bin"};
  WebKitNetworkSession* session = webkit_web_view_get_network_session(webKitView(tab(0)));
  g_signal_connect(session, "download-started", G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download,
                                                                Seen* s) {
    // Were the download let through, it would land where the test can see it.
    g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, const char*, Seen* s2) {
      webkit_download_set_destination(d, s2->destination.c_str());
      return TRUE;
    }), s);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, Seen* s2) { s2->failed = true; }),
                     s);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, Seen* s2) { s2->finished = true; }), s);
  }), &seen);
  tab(0).load(*browser::Url::parse(origin_.httpUrl("/download")));
  runUntil([&] { return seen.finished; }, 10s);
  runFor(300ms);
  g_signal_handlers_disconnect_by_data(session, &seen);
  EXPECT_TRUE(seen.failed);
  EXPECT_FALSE(std::filesystem::exists(seen.destination));
  EXPECT_FALSE(tab(0).showsErrorPage());
  EXPECT_FALSE(tab(0).isLoading.get());
}

// A page cannot hold the user with dialogs: alerts pass at once, confirmations and prompts are declined.
TEST_F(HostilePageE2ETest, ScriptDialogsNeverShow) {
  openWindow({});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/page"), "page"), "page");
  runScript(tab(0), "document.title = 'answers:' + (alert('a') === undefined) + ',' + confirm('c') + ',' + prompt('p');");
  EXPECT_TRUE(runUntil([&] { return tab(0).title.get() == "answers:true,false,null"; }, 5s)) << tab(0).title.get();
  // Nor with a print dialog.
  const auto windowsBefore = g_list_model_get_n_items(gtk_window_get_toplevels());
  runScript(tab(0), "window.print(); document.title = 'printed';");
  EXPECT_TRUE(runUntil([&] { return tab(0).title.get() == "printed"; }, 5s)) << tab(0).title.get();
  runFor(500ms);
  EXPECT_EQ(g_list_model_get_n_items(gtk_window_get_toplevels()), windowsBefore);
  EXPECT_EQ(loadForTitle(tab(0), origin_.httpUrl("/opened"), "opened"), "opened");  // the page is not held either
}

TEST_F(HostilePageE2ETest, TheSelectedTabsSnapshotIsAPng) {
  auto& state = openWindow({.proxies = {authProxy(proxyA_)}});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/page"), "page"), "page");
  std::optional<browser::PngBytes> saved;
  state.setScreenshotSaver([&](browser::BrowserWindowState&, const browser::PngBytes& png) { saved = png; });
  state.takeScreenshot();
  ASSERT_TRUE(runUntil([&] { return saved.has_value(); }, 10s));
  GBytes* bytes = g_bytes_new(saved->data(), saved->size());
  GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
  g_bytes_unref(bytes);
  ASSERT_NE(texture, nullptr);
  EXPECT_GT(gdk_texture_get_width(texture), 100);
  EXPECT_GT(gdk_texture_get_height(texture), 100);
  g_object_unref(texture);
}

}  // namespace
}  // namespace tamberlyne::e2e
