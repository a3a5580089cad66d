// The browser window's content on real widgets and the real engine: the address bar drives the selected tab, the
// error page covers a failed load and "Try Again" reloads, the forced-update overlay replaces the content and quits
// without asking; screenshots of each for review.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "WindowManagerFixture.h"
#include "core/QuitConfirmation.h"
#include "updates/ForceUpdateGate.h"

namespace tamberlyne::app {
namespace {

// A loopback port nothing listens on.
std::uint16_t closedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port. getsockname reads that port back,
  // and closing the socket leaves nothing listening on it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class BrowserWindowTest : public WindowManagerFixture {
 protected:
  // Pumps the loop until the tab records a navigation failure, with a 30000 limit, then pumps two
  // frames of the browser window.
  browser::TabModel& waitForFailure(browser::TabModel& tab) {
    EXPECT_TRUE(testing::pumpUntil([&] { return tab.navigationFailure.get().has_value(); }, 30000));
    testing::pumpFrames(*manager.browserWC()->window(), 2);
    return tab;
  }
};

TEST_F(BrowserWindowTest, ReturnLoadsTheAddressAndARefusedConnectionShowsTheErrorPageUntilTryAgain) {
  manager.openBrowserWindow(localRequest(1), themeManager, sessions, configuration);
  waitShown();
  auto& tab = *state().selectedTab();
  auto& bar = root().chrome().addressBar();
  // Nothing listens on the port, so the connection is refused quickly instead of timing out.
  const std::string address = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  bar.entry().set_text(address);
  g_signal_emit_by_name(bar.entry().gobj(), "activate");  // Return
  // The tab takes the typed address synchronously, before any load completes.
  EXPECT_EQ(tab.addressText.get(), address);
  waitForFailure(tab);
  ASSERT_TRUE(root().showsErrorPage());
  EXPECT_EQ(root().errorView().title().get_text(), "This site can't be reached");
  EXPECT_EQ(root().errorView().message().get_text(), "127.0.0.1 refused the connection.");
  EXPECT_EQ(root().errorView().suggestion().get_text(), "Check your internet connection, then try again.");
  // The diagnostic code can be selected, for example to copy it.
  EXPECT_TRUE(root().errorView().diagnosticCode().get_selectable());

  // What the button shows at each change of the tab's loading state, right after the page has taken it.
  struct Seen {
    bool loading;
    std::string title;
    bool sensitive;
  };
  std::vector<Seen> seen;
  auto& button = root().errorView().retryButton();
  auto watch = tab.isLoading.observe([&](bool value) {
    seen.push_back({value, button.title(), button.is_sensitive()});
  });
  g_signal_emit_by_name(button.gobj(), "clicked");
  // The first recorded change must be into loading, which shows the click started a reload.
  ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty() && seen.front().loading; }, 10000)) << "Try Again reloads";
  EXPECT_EQ(seen.front().title, "Loading…");
  EXPECT_FALSE(seen.front().sensitive) << "disabled while the tab reloads";
  // Then waits for loading to end, when the button should read Try Again and be sensitive again.
  ASSERT_TRUE(testing::pumpUntil([&] { return !seen.back().loading; }, 10000));
  EXPECT_EQ(seen.back().title, "Try Again");
  EXPECT_TRUE(seen.back().sensitive);
}

TEST_F(BrowserWindowTest, AFailureReleasesFocusOnlyFromInsideThePage) {
  manager.openBrowserWindow(localRequest(1), themeManager, sessions, configuration);
  waitShown();
  auto* window = manager.browserWC()->window();
  auto& tab = *state().selectedTab();
  GtkWidget* page = root().webViewContainer().hostedWidget(tab.id());
  ASSERT_NE(page, nullptr);
  const std::string failing = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";

  // Focus in the address bar stays there.
  auto& entry = root().chrome().addressBar().entry();
  entry.grab_focus();
  tab.load(*browser::Url::parse(failing));
  waitForFailure(tab);
  ASSERT_NE(window->get_focus(), nullptr);
  // Focus may land on an internal child of the entry, so either that child or the entry itself
  // passes.
  EXPECT_TRUE(gtk_widget_is_ancestor(window->get_focus()->gobj(), GTK_WIDGET(entry.gobj())) ||
              window->get_focus() == &entry);

  // Focus inside the page is released when a new failure arrives.
  tab.clearFailure();
  // The hosted page is a raw GtkWidget*, so it is focused through the C API.
  gtk_widget_grab_focus(page);
  ASSERT_TRUE(window->get_focus() && (window->get_focus()->gobj() == page ||
                                      gtk_widget_is_ancestor(window->get_focus()->gobj(), page)));
  tab.load(*browser::Url::parse(failing));
  waitForFailure(tab);
  // With focus inside the page, the failure leaves no widget focused.
  EXPECT_EQ(window->get_focus(), nullptr);
}

TEST_F(BrowserWindowTest, ADeadProxyShowsTheProxyErrorPage) {
  // The single premium proxy points at a closed port, so connecting through it is refused.
  premium = {proxy::AuthProxy{core::Uuid::random(), "127.0.0.1", closedPort(), "user", "pass"}};
  launcher::LaunchRequest request = localRequest(1);
  request.proxyType =
      proxy::ProxyType::proxy(proxy::ProxySource::premium(proxy::VPNType::vpn1, proxy::RegionType::us));
  // The .invalid domain never resolves, so no real site can answer.
  request.address = "http://origin.invalid/";
  manager.openBrowserWindow(request, themeManager, sessions, configuration);
  waitShown();
  // The badge names the proxy's category, here Premium.
  EXPECT_EQ(root().chrome().badge().label().get_text(), "Premium");
  waitForFailure(*state().selectedTab());
  ASSERT_TRUE(root().showsErrorPage());
  EXPECT_EQ(root().errorView().title().get_text(), "Couldn't connect through the proxy");
  EXPECT_EQ(root().errorView().suggestion().get_text(),
            "You're browsing through a proxy. If this keeps happening, try Burn IP and Reload.");
}

TEST_F(BrowserWindowTest, ThreeTabsOneFailingInLightAndDark) {
  const std::string failing = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    themeManager.commitMode(mode);
    manager.openBrowserWindow(localRequest(3), themeManager, sessions, configuration);
    waitShown();
    // Selects the middle of the three tabs and makes only that one fail.
    auto& tab = *state().tabs.get()[1];
    state().selectedTabID.set(tab.id());
    tab.load(*browser::Url::parse(failing));
    waitForFailure(tab);
    ASSERT_TRUE(testing::pumpUntil([&] { return root().errorView().get_mapped(); }));
    auto* window = manager.browserWC()->window();
    testing::pumpFrames(*window, 15);  // past the fade
    const testing::WidgetImage image(*window);
    EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/browser-window-error-" +
                              std::string(toString(mode)) + ".png"));
    // Closes the windows and drains the loop, so the next mode starts with no window open.
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
  }
}

TEST_F(BrowserWindowTest, ForcedUpdateOverlayReplacesTheContentAndQuitsWithoutAsking) {
  // The gate is raised before the window opens, so the overlay is in place from the first frame.
  blockWithForcedUpdate();
  manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
  waitShown();
  EXPECT_TRUE(root().showsForceUpdateOverlay());
  // The chrome sits in the replaced content, so it is not drawable under the overlay.
  EXPECT_FALSE(root().chrome().is_drawable());
  // The window's state is still the active browser state while the overlay covers it.
  EXPECT_EQ(browser::ActiveBrowserStateProvider::shared().current.get().get(), &state());
  EXPECT_EQ(root().forceUpdateOverlay().currentLine().get_text(), "Current: 3.7.2 (41)");
  EXPECT_EQ(root().forceUpdateOverlay().requiredLine().get_text(), "Required: 3.8.0 (0)+");
  // Hidden, which the overlay does when the gate offers no manual-download address.
  EXPECT_FALSE(root().forceUpdateOverlay().downloadButton().get_visible());
  EXPECT_EQ(strip().pills().size(), 2u) << "the tab strip stays";

  auto* window = manager.browserWC()->window();
  testing::pumpFrames(*window, 3);
  const testing::WidgetImage image(*window);
  EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/force-update-overlay.png"));
  // The scrim darkens whatever lies beneath: black at 0.55 over the whole area, under the card.
  const testing::WidgetImage overlayImage(root().forceUpdateOverlay());
  // Samples 10 px in from the bottom-left corner, well outside the centred card.
  const auto scrim = overlayImage.pixel(10, overlayImage.height() - 10);
  EXPECT_NEAR(scrim.a, 0.55 * 255, 3);
  // Near-black: the three colour channels sum to at most 3.
  EXPECT_LE(scrim.r + scrim.g + scrim.b, 3);

  // Cleared first, so the check after the click proves the click set the flag.
  core::skipQuitConfirmationOnce() = false;
  g_signal_emit_by_name(root().forceUpdateOverlay().quitButton().gobj(), "clicked");
  EXPECT_EQ(terminationRequests, 1);
  EXPECT_TRUE(core::skipQuitConfirmationOnce()) << "the delegate quits without the confirmation";
  // Cleared again, so later tests see the flag's default.
  core::skipQuitConfirmationOnce() = false;
  manager.closeAllBrowserWindows();
}

}  // namespace
}  // namespace tamberlyne::app
