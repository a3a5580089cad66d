// The browser window as the window manager builds it from a launch request, on real widgets and the real engine:
// the title bar's tab strip, selecting and closing tabs, the active window, what a closed window gives back, and the
// forced-update overlay in the place of the launcher's and the browser window's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "EngineProcesses.h"
#include "WindowManagerFixture.h"
#include "chrome/TabStripLayout.h"
#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"
#include "core/QuitConfirmation.h"
#include "design/StyleSheet.h"
#include "launcher/gtk/LauncherRootView.h"
#include "updates/ForceUpdateGate.h"
#include "updates/gtk/AboutPanel.h"
#include "updates/gtk/ForceUpdateWindowContent.h"

namespace tamberlyne::app {
namespace {

class WindowManagerTest : public WindowManagerFixture {};

TEST_F(WindowManagerTest, LaunchOpensA1200By780WindowWithAPillPerTabInTheTitleBar) {
  manager.showLauncherWindow(themeManager, configuration);
  ASSERT_NE(manager.launcherWC(), nullptr);
  manager.openBrowserWindow(localRequest(3), themeManager, sessions, configuration);
  ASSERT_NE(manager.browserWC(), nullptr);
  EXPECT_EQ(manager.launcherWC(), nullptr) << "the launcher closes";
  waitShown();

  auto* window = manager.browserWC()->window();
  int width = 0, height = 0;
  window->get_default_size(width, height);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(height, 780);
  EXPECT_TRUE(window->get_resizable());
  EXPECT_EQ(state().tabs.get().size(), 3u);
  EXPECT_EQ(browser::ActiveBrowserStateProvider::shared().current.get().get(), &state());
  EXPECT_EQ(crashReporter.customValue("open_window_count"), nlohmann::json(1));
  // The launcher's own refresh, started when it appeared, may leave its breadcrumbs later.
  const auto& crumbs = crashReporter.breadcrumbs;
  EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "window_manager: browser window shown (proxyType=Local)"),
            crumbs.end());

  ASSERT_EQ(strip().pills().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    auto* pill = strip().pills()[i];
    EXPECT_EQ(pill->isSelected(), state().tabs.get()[i]->id() == state().selectedTabID.get());
    EXPECT_TRUE(pill->selectButton().is_drawable());
  }
  // The strip sits in the title bar, above the root view.
  const auto stripBounds = testing::boundsIn(strip(), *window);
  const auto rootBounds = testing::boundsIn(root(), *window);
  EXPECT_LE(stripBounds.get_y() + stripBounds.get_height(), rootBounds.get_y() + 1);
  EXPECT_EQ(stripBounds.get_height(), 44);
}

// Every window button the header bar shows, in the window's coordinates.
std::vector<Gdk::Rectangle> windowButtons(Gtk::Widget& headerBar, Gtk::Widget& window) {
  std::vector<Gdk::Rectangle> buttons;
  std::function<void(Gtk::Widget&, bool)> collect = [&](Gtk::Widget& widget, bool inControls) {
    inControls = inControls || GTK_IS_WINDOW_CONTROLS(widget.gobj());
    if (inControls && GTK_IS_BUTTON(widget.gobj()) && widget.is_drawable())
      buttons.push_back(testing::boundsIn(widget, window));
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child, inControls);
  };
  collect(headerBar, false);
  return buttons;
}

// The tab strip spans the title bar: it starts at the window's leading edge, where the row's own 12-point padding is
// all that comes before the first pill, and ends at the window buttons, and the pills share all of that width. It
// stays so when a new appearance rebuilds it. Left to right and right to left (where the first pill stands at the
// right), in both appearances; screenshots of six tabs for review.
TEST_F(WindowManagerTest, TheTabStripSpansTheTitleBarFromTheLeadingEdgeToTheWindowButtons) {
  struct Case {
    design::AppearanceMode mode;
    Gtk::TextDirection direction;
    const char* name;
  };
  for (const auto& c : {Case{design::AppearanceMode::light, Gtk::TextDirection::LTR, "light"},
                        Case{design::AppearanceMode::dark, Gtk::TextDirection::LTR, "dark"},
                        Case{design::AppearanceMode::light, Gtk::TextDirection::RTL, "light-rtl"},
                        Case{design::AppearanceMode::dark, Gtk::TextDirection::RTL, "dark-rtl"}}) {
    SCOPED_TRACE(c.name);
    const testing::TextDirectionInScope inScope(c.direction);
    themeManager.commitMode(c.mode);
    manager.openBrowserWindow(localRequest(6), themeManager, sessions, configuration);
    waitShown();
    auto* window = manager.browserWC()->window();
    int defaultWidth = 0, defaultHeight = 0;
    window->get_default_size(defaultWidth, defaultHeight);
    ASSERT_EQ(defaultWidth, 1200);
    const bool rtl = c.direction == Gtk::TextDirection::RTL;

    auto expectSpanning = [&](const char* when) {
      SCOPED_TRACE(when);
      testing::pumpFrames(*window, 3);
      const auto bar = testing::boundsIn(manager.browserWC()->headerBar(), *window);
      const auto span = testing::boundsIn(strip(), *window);
      const auto buttons = windowButtons(manager.browserWC()->headerBar(), *window);
      ASSERT_EQ(buttons.size(), 3u) << "minimize, maximize and close";
      const int barEnd = bar.get_x() + bar.get_width(), spanEnd = span.get_x() + span.get_width();
      EXPECT_EQ(rtl ? barEnd - spanEnd : span.get_x() - bar.get_x(), 0) << "the strip starts at the leading edge";
      // Between the strip's end and the nearest button only the margins GTK keeps beside the buttons (7 px) and
      // around each (2 px).
      int nearest = rtl ? bar.get_x() : barEnd;
      for (const auto& b : buttons)
        nearest = rtl ? std::max(nearest, b.get_x() + b.get_width()) : std::min(nearest, b.get_x());
      const int gap = rtl ? span.get_x() - nearest : nearest - spanEnd;
      EXPECT_GE(gap, 0) << "the strip stays clear of the window buttons";
      EXPECT_LE(gap, 9) << "the strip ends at the window buttons";
      // The buttons stand where a header bar puts its own: 6 px in from the window's edge, and each button's 2 px.
      int outermost = rtl ? barEnd : bar.get_x();
      for (const auto& b : buttons)
        outermost = rtl ? std::min(outermost, b.get_x()) : std::max(outermost, b.get_x() + b.get_width());
      EXPECT_EQ(rtl ? outermost - bar.get_x() : barEnd - outermost, 8);

      // The pills share the width the strip is given. The first stands 12 points in from the strip's leading edge,
      // the next ones follow it towards the trailing edge.
      const double width = chrome::TabStripLayout::tabWidth(span.get_width(), 6);
      EXPECT_DOUBLE_EQ(strip().tabWidth(), width);
      ASSERT_EQ(strip().pills().size(), 6u);
      for (auto* pill : strip().pills()) EXPECT_NEAR(testing::boundsIn(*pill, *window).get_width(), width, 1);
      const auto first = testing::boundsIn(*strip().pills()[0], *window);
      const auto second = testing::boundsIn(*strip().pills()[1], *window);
      EXPECT_EQ(rtl ? spanEnd - (first.get_x() + first.get_width()) : first.get_x() - span.get_x(), 12);
      const int between = rtl ? first.get_x() - (second.get_x() + second.get_width())
                              : second.get_x() - (first.get_x() + first.get_width());
      EXPECT_EQ(between, 6);
      std::cout << c.name << ", " << when << ": title bar " << bar.get_x() << "+" << bar.get_width() << ", strip "
                << span.get_x() << "+" << span.get_width() << ", gap to the buttons " << gap << ", pills " << width
                << "\n";
    };
    expectSpanning("as opened");
    const testing::WidgetImage image(*window);
    const std::string path = std::string(TB_SCREENSHOT_DIR) + "/browser-window-six-tabs-" + c.name + ".png";
    EXPECT_TRUE(image.savePng(path)) << path;

    // A committed appearance builds a new strip, in the old one's place.
    strip().set_name("the strip before");
    themeManager.commitMode(c.mode == design::AppearanceMode::light ? design::AppearanceMode::dark
                                                                    : design::AppearanceMode::light);
    EXPECT_NE(strip().get_name(), "the strip before") << "a new strip";
    expectSpanning("rebuilt");
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
  }
}

// WebKit's network process starts while the form is on screen, not after Launch; no view exists before a launch, and
// the first browser window runs on the network process that was started.
TEST_F(WindowManagerTest, TheEngineStartsOnceTheLauncherIsDrawnAndLoadsNothingBeforeALaunch) {
  manager.showLauncherWindow(themeManager, configuration);
  manager.makeWebEngineOnceLauncherIsDrawn();
  EXPECT_TRUE(testing::engineProcesses().network.empty()) << "nothing starts before the launcher's first frame";
  testing::pumpFrames(*manager.launcherWC()->window());
  ASSERT_TRUE(testing::pumpUntil([] { return !testing::engineProcesses().network.empty(); }));
  const auto started = testing::engineProcesses();
  EXPECT_EQ(started.web, 0) << "no page and no view before a launch";
  EXPECT_EQ(started.network.size(), 1u);

  manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
  waitShown();
  testing::pumpMainLoop();
  EXPECT_EQ(testing::engineProcesses().network, started.network) << "the tabs run on the network process started early";
}

// Dropping the engine (as the application does when it ends) before the launcher has drawn cancels the early start.
TEST_F(WindowManagerTest, DroppingTheEngineBeforeTheFirstFrameStartsNone) {
  manager.showLauncherWindow(themeManager, configuration);
  manager.makeWebEngineOnceLauncherIsDrawn();
  manager.setWebEngine(nullptr);
  testing::pumpFrames(*manager.launcherWC()->window(), 4);
  testing::pumpMainLoop();
  EXPECT_TRUE(testing::engineProcesses().network.empty());
}

TEST_F(WindowManagerTest, WindowsAreTitledTheLauncherCarriesThePrimaryMenuAndARefusalShowsUntilTheNextAction) {
  auto menu = Gio::Menu::create();
  menu->append("Settings…", "app.settings");
  manager.setLauncherPrimaryMenu(menu);
  manager.showLauncherWindow(themeManager, configuration);
  EXPECT_EQ(manager.launcherWC()->window()->get_title(), "Tamberlyne");
  ASSERT_NE(manager.launcherPrimaryMenuButton(), nullptr);
  EXPECT_EQ(manager.launcherPrimaryMenuButton()->get_menu_model(), menu);
  EXPECT_EQ(manager.launcherPrimaryMenuButton()->get_icon_name(), "open-menu-symbolic");

  manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
  EXPECT_EQ(manager.launcherPrimaryMenuButton(), nullptr) << "it went with the launcher";
  waitShown();
  auto* window = manager.browserWC()->window();
  state().tabs.get()[0]->title.set("Alpha");
  state().tabs.get()[1]->title.set("Beta");
  EXPECT_EQ(window->get_title(), "Beta");  // the last tab opened is selected
  state().selectTab(0);
  EXPECT_EQ(window->get_title(), "Alpha");
  state().tabs.get()[0]->title.set("Alpha, loaded");
  EXPECT_EQ(window->get_title(), "Alpha, loaded");

  // Every session taken: the new tab is refused in words at the top of the tab area, until the next action.
  std::vector<std::int64_t> taken;
  while (auto slot = sessions.acquireSessionSlot()) taken.push_back(*slot);
  EXPECT_EQ(state().addTab(), nullptr);
  testing::pumpMainLoop();
  EXPECT_EQ(root().refusalBanner().text(), browser::BrowserWindowState::kNoSessionForTab);
  EXPECT_TRUE(root().refusalBanner().get_visible());
  EXPECT_TRUE(root().refusalBanner().get_reveal_child());
  state().selectTab(1);
  EXPECT_FALSE(root().refusalBanner().get_reveal_child());
  EXPECT_EQ(root().refusalBanner().text(), "");
  for (auto slot : taken) sessions.releaseSessionSlot(slot);
  manager.setLauncherPrimaryMenu({});
}

TEST_F(WindowManagerTest, ClickingAPillSelectsItsTabAndTheCloseButtonClosesIt) {
  manager.openBrowserWindow(localRequest(3), themeManager, sessions, configuration);
  waitShown();
  const auto first = state().tabs.get()[0]->id();
  click(strip().pill(first)->selectButton());
  EXPECT_EQ(state().selectedTabID.get(), first);
  EXPECT_TRUE(strip().pill(first)->isSelected());
  EXPECT_TRUE(strip().pill(first)->showsCloseButton());
  EXPECT_FALSE(strip().pill(state().tabs.get()[1]->id())->showsCloseButton());

  click(strip().pill(first)->closeButton());
  EXPECT_EQ(state().tabs.get().size(), 2u);
  EXPECT_EQ(strip().pills().size(), 2u);
  EXPECT_EQ(strip().pill(first), nullptr);
  EXPECT_EQ(sessions.activeSessions.get(), 2);
}

TEST_F(WindowManagerTest, ClosingTheOnlyTabAsksToQuitAndKeepsTheTab) {
  manager.openBrowserWindow(localRequest(1), themeManager, sessions, configuration);
  waitShown();
  const auto only = state().tabs.get()[0]->id();
  click(strip().pill(only)->closeButton());
  EXPECT_EQ(terminationRequests, 1);
  EXPECT_EQ(state().tabs.get().size(), 1u);
  EXPECT_NE(strip().pill(only), nullptr);
}

TEST_F(WindowManagerTest, ProxiedLaunchWithoutProviderOpensNothingAndKeepsTheLauncher) {
  manager.showLauncherWindow(themeManager, configuration);
  crashReporter.customValues.clear();
  crashReporter.breadcrumbs.clear();
  launcher::LaunchRequest request = localRequest(2);
  request.proxyType = proxy::ProxyType::proxy(proxy::ProxySource::builtIn(proxy::VPNType::vpn1, proxy::RegionType::uk));
  manager.openBrowserWindow(request, themeManager, sessions, configuration);
  EXPECT_EQ(manager.browserWC(), nullptr);
  EXPECT_NE(manager.launcherWC(), nullptr);
  EXPECT_TRUE(logs.contains("WindowManager: no proxy provider for On VPN — launch aborted"));
  EXPECT_EQ(crashReporter.breadcrumbs, std::vector<std::string>{"window_manager: launch aborted - no proxy provider"});
  EXPECT_TRUE(crashReporter.customValues.empty());
  EXPECT_TRUE(analytics.events.empty());
  manager.launcherWC()->close();
}

TEST_F(WindowManagerTest, AClosedWindowGivesBackItsSlotsAndLeavesTheActiveWindowAlone) {
  manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
  waitShown();
  auto* first = &state();
  manager.openBrowserWindow(localRequest(3), themeManager, sessions, configuration);
  waitShown();
  auto* second = &state();
  EXPECT_EQ(sessions.activeSessions.get(), 5);
  EXPECT_EQ(browser::ActiveBrowserStateProvider::shared().current.get().get(), second);

  dynamic_cast<Gtk::Window*>(manager.browserRootViews().front()->get_root())->set_visible(false);
  EXPECT_EQ(manager.browserRootViews().size(), 1u);
  ASSERT_TRUE(testing::pumpUntil([&] { return sessions.activeSessions.get() == 3; }));
  EXPECT_EQ(&state(), second);
  EXPECT_NE(&state(), first);
  EXPECT_EQ(browser::ActiveBrowserStateProvider::shared().current.get().get(), second);
}

TEST_F(WindowManagerTest, WindowScreenshotsInLightAndDark) {
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    themeManager.commitMode(mode);
    manager.openBrowserWindow(localRequest(3), themeManager, sessions, configuration);
    waitShown();
    auto* window = manager.browserWC()->window();
    testing::pumpFrames(*window, 3);
    const testing::WidgetImage image(*window);
    const std::string path =
        std::string(TB_SCREENSHOT_DIR) + "/browser-window-" + std::string(toString(mode)) + ".png";
    ASSERT_TRUE(image.savePng(path)) << path;

    // The title bar holds the pills: the selected one's selection bar is drawn in the accent colour over the
    // title bar, the background just above the pills is not.
    auto* selected = strip().pill(*state().selectedTabID.get());
    // The window's image starts at the origin of its own bounds (its decorations' shadow reaches outside).
    const auto origin = testing::boundsIn(*window, *window);
    auto bounds = testing::boundsIn(*selected, *window);
    bounds.set_x(bounds.get_x() - origin.get_x());
    bounds.set_y(bounds.get_y() - origin.get_y());
    const int middle = bounds.get_x() + bounds.get_width() / 2;
    const auto bar = image.pixel(middle, bounds.get_y() + bounds.get_height() - 2);
    const auto above = image.pixel(middle, bounds.get_y() - 4);
    EXPECT_GT(bar.b - bar.r, 60) << "accent (blue) selection bar";
    EXPECT_LT(above.b - above.r, 60) << "the title bar's own background";
    EXPECT_LT(bounds.get_y() + bounds.get_height(), testing::boundsIn(root(), *window).get_y() - origin.get_y() + 1);
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
  }
}

// Right to left, in both appearances: the error page of a refused connection, the forced-update overlay over a
// browser window and the About panel, as GTK mirrors their boxes. Screenshots for review.
TEST_F(WindowManagerTest, RightToLeftTheErrorPageTheForcedUpdateOverlayAndAboutInLightAndDark) {
  const testing::TextDirectionInScope inScope(Gtk::TextDirection::RTL);
  const testing::RefusingPort refusing;
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    const std::string name(toString(mode));
    SCOPED_TRACE(name);
    themeManager.commitMode(mode);
    auto request = localRequest(1);
    request.address = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    manager.openBrowserWindow(request, themeManager, sessions, configuration);
    waitShown();
    auto* window = manager.browserWC()->window();
    ASSERT_TRUE(testing::pumpUntil([&] { return root().showsErrorPage() && root().errorView().get_mapped(); }, 30000));
    testing::pumpFrames(*window, 15);  // past the fade
    EXPECT_TRUE(
        testing::WidgetImage(*window).savePng(std::string(TB_SCREENSHOT_DIR) + "/error-page-rtl-" + name + ".png"));
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();

    blockWithForcedUpdate();
    manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
    waitShown();
    window = manager.browserWC()->window();
    ASSERT_TRUE(manager.browserContent()->showsOverlay());
    testing::pumpFrames(*window, 3);
    EXPECT_TRUE(testing::WidgetImage(*window).savePng(std::string(TB_SCREENSHOT_DIR) + "/force-update-overlay-rtl-" +
                                                      name + ".png"));
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
    updateGate->isBlocking.set(false);

    updates::gtk::AboutPanel about([](const std::string&) {});
    about.show(nullptr);
    auto* panel = about.visibleDialog();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testing::pumpUntil([&] { return panel->get_mapped() && panel->get_width() > 0; }));
    testing::pumpFrames(*panel, 2);
    EXPECT_TRUE(testing::WidgetImage(*panel).savePng(std::string(TB_SCREENSHOT_DIR) + "/about-rtl-" + name + ".png"));
  }
}

TEST_F(WindowManagerTest, ForcedUpdateOverlayReplacesTheBrowserContentAndQuitsWithoutAsking) {
  blockWithForcedUpdate();
  manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
  waitShown();
  auto& content = *manager.browserContent();
  EXPECT_EQ(&content.content(), &root());
  EXPECT_TRUE(content.showsOverlay());
  EXPECT_FALSE(root().chrome().is_drawable());
  EXPECT_EQ(browser::ActiveBrowserStateProvider::shared().current.get().get(), &state());
  EXPECT_EQ(content.overlay().currentLine().get_text(), "Current: 3.7.2 (41)");
  EXPECT_EQ(content.overlay().requiredLine().get_text(), "Required: 3.8.0 (0)+");
  EXPECT_FALSE(content.overlay().downloadButton().get_visible());
  EXPECT_EQ(strip().pills().size(), 2u) << "the tab strip stays";

  auto* window = manager.browserWC()->window();
  testing::pumpFrames(*window, 3);
  const testing::WidgetImage image(*window);
  EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/force-update-overlay.png"));
  // The scrim darkens whatever lies beneath: black at 0.55 over the whole area, under the card.
  const testing::WidgetImage overlayImage(content.overlay());
  const auto scrim = overlayImage.pixel(10, overlayImage.height() - 10);
  EXPECT_NEAR(scrim.a, 0.55 * 255, 3);
  EXPECT_LE(scrim.r + scrim.g + scrim.b, 3);

  core::skipQuitConfirmationOnce() = false;
  g_signal_emit_by_name(content.overlay().quitButton().gobj(), "clicked");
  EXPECT_EQ(terminationRequests, 1);
  EXPECT_TRUE(core::skipQuitConfirmationOnce()) << "the delegate quits without the confirmation";
  core::skipQuitConfirmationOnce() = false;
  manager.closeAllBrowserWindows();
}

// The scrim darkens the title bar too, once the gate goes up over an open window: the background of the header bar
// and the menu bar comes out at 0.45 of its brightness (black at 0.55 over it), in both appearances. The scrim lies
// under their controls: the selected pill stays as it was. Screenshots of the blocked window for review.
TEST_F(WindowManagerTest, ForcedUpdateScrimDarkensTheTitleBarUnderItsControlsInLightAndDark) {
  auto& gate = prepareForcedUpdate();
  // A menu bar, as the program's browser windows have.
  auto menus = Gio::Menu::create();
  menus->append_submenu("File", Gio::Menu::create());
  menus->append_submenu("Help", Gio::Menu::create());
  testing::gtkTestApplication()->set_menubar(menus);
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    gate.isBlocking.set(false);
    themeManager.commitMode(mode);
    manager.openBrowserWindow(localRequest(2), themeManager, sessions, configuration);
    waitShown();
    ASSERT_TRUE(testing::pumpUntil([&] {
      const auto& tabs = state().tabs.get();
      return std::none_of(tabs.begin(), tabs.end(), [](const auto& tab) { return tab->isLoading.get(); });
    }));
    auto* window = manager.browserWC()->window();
    testing::pumpFrames(*window, 3);
    // Everything above the content, over its width: the header bar with the pills and the menu bar (a window without
    // a compositor draws a frame around them all).
    const auto header = testing::boundsIn(manager.browserWC()->headerBar(), *window);
    const auto content = testing::boundsIn(*window->get_child(), *window);
    const Gdk::Rectangle above(content.get_x(), header.get_y(), content.get_width(), content.get_y() - header.get_y());
    ASSERT_GE(above.get_height(), 56 + 20) << "the header bar with the pills, and the menu bar";
    const testing::WidgetImage unblocked(*window);

    gate.isBlocking.set(true);
    testing::pumpFrames(*window, 3);
    const testing::WidgetImage blocked(*window);
    // Less a pixel along the edges, which the scaled picture blends with its neighbours; and less the controls with
    // what they draw around them (the pills' shadows reach 10 px).
    auto area = blocked.pixelsWithin(above);
    area = Gdk::Rectangle(area.get_x() + 1, area.get_y() + 1, area.get_width() - 2, area.get_height() - 2);
    std::vector<Gdk::Rectangle> controls;
    for (auto* bar = window->get_first_child(); bar; bar = bar->get_next_sibling()) {
      if (bar == window->get_child()) continue;
      const auto found = testing::controlsIn(*bar, *window, blocked, 10);
      controls.insert(controls.end(), found.begin(), found.end());
    }
    ASSERT_GE(controls.size(), 2u + 3u + 2u) << "the pills, the window buttons and the menu titles";
    const auto darkening =
        testing::compareDarkened(unblocked, blocked, area, 1 - design::StyleSheet::kScrimOpacity, 3, controls);
    EXPECT_GT(darkening.compared, static_cast<std::size_t>(area.get_width() * area.get_height() / 2));
    EXPECT_EQ(darkening.mismatched, 0u) << toString(mode) << ", first at " << darkening.firstMismatch;

    auto* accessory = dynamic_cast<chrome::gtk::BrowserTabStripTitlebarAccessory*>(
        manager.browserWC()->headerBar().get_title_widget());
    ASSERT_NE(accessory, nullptr);
    auto* selected = accessory->strip().pill(*state().selectedTabID.get());
    ASSERT_NE(selected, nullptr);
    // Inside the pill's rounded corners.
    const auto pill = testing::boundsIn(*selected, *window);
    const auto inside = blocked.pixelsWithin(
        Gdk::Rectangle(pill.get_x() + 4, pill.get_y() + 4, pill.get_width() - 8, pill.get_height() - 8));
    const auto kept = testing::compareDarkened(unblocked, blocked, inside, 1.0);
    EXPECT_GT(kept.compared, static_cast<std::size_t>(inside.get_width() * inside.get_height() * 9 / 10));
    EXPECT_EQ(kept.mismatched, 0u) << toString(mode) << ", the selected pill changed, first at " << kept.firstMismatch;

    const std::string path =
        std::string(TB_SCREENSHOT_DIR) + "/browser-forced-update-" + std::string(toString(mode)) + ".png";
    EXPECT_TRUE(blocked.savePng(path)) << path;
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
  }
}

template <typename W>
W* findDescendant(Gtk::Widget& widget) {
  if (auto* found = dynamic_cast<W*>(&widget)) return found;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* found = findDescendant<W>(*child)) return found;
  }
  return nullptr;
}

// What the title bar says: nothing. The window keeps its title for the window list and the accessibility tree.
TEST_F(WindowManagerTest, TheLauncherTitleBarShowsNoTitleWhileTheWindowKeepsIt) {
  manager.showLauncherWindow(themeManager, configuration);
  auto* window = manager.launcherWC()->window();
  ASSERT_TRUE(testing::pumpUntil([&] { return window->get_mapped() && window->get_width() > 0; }));
  testing::pumpFrames(*window);
  EXPECT_EQ(window->get_title(), "Tamberlyne");
  std::vector<std::string> shown;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->is_drawable()) shown.push_back(label->get_text());
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
  };
  collect(manager.launcherWC()->headerBar());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string(window->get_title())), 0)
      << "the title bar shows the window's title";
  manager.launcherWC()->close();
}

TEST_F(WindowManagerTest, TheLauncherShowsTheForcedUpdateOverlayInsteadOfItsForm) {
  blockWithForcedUpdate();
  manager.showLauncherWindow(themeManager, configuration);
  testing::pumpMainLoop();
  auto* window = manager.launcherWC()->window();
  ASSERT_NE(window, nullptr);
  auto* root = findDescendant<launcher::gtk::LauncherRootView>(*window);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->form(), nullptr) << "the form is gone";
  auto* content = manager.launcherContent();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(&content->content(), root);
  EXPECT_TRUE(content->showsOverlay()) << "the launcher shows the blocking overlay, not an empty area";
  EXPECT_TRUE(content->overlay().is_drawable());
  EXPECT_EQ(content->overlay().currentLine().get_text(), "Current: 3.7.2 (41)");
  EXPECT_EQ(content->overlay().requiredLine().get_text(), "Required: 3.8.0 (0)+");
  // The window is themed and branded though its root was never shown.
  EXPECT_TRUE(window->has_css_class("tb-branded"));
  EXPECT_TRUE(window->has_css_class("tb-light") || window->has_css_class("tb-dark"));
}

// The drawn label that reads `words`, if any.
Gtk::Label* shownLabel(Gtk::Widget& widget, const std::string& words) {
  auto* label = dynamic_cast<Gtk::Label*>(&widget);
  if (label && label->is_drawable() && label->get_text().raw() == words) return label;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* found = shownLabel(*child, words)) return found;
  }
  return nullptr;
}

// A premium launch that finds no provider (the premium list emptied after the form was drawn) opens nothing; the
// launcher says why, in the error line's words, as an alert under "Launch", and grows to show it; the next change
// in the form takes the words away. Screenshots in both appearances.
TEST_F(WindowManagerTest, ALaunchThatOpensNothingSaysWhyInTheLauncherUntilTheNextChange) {
  const std::string words = "No proxy provider for Premium — launch aborted";
  launcher::LaunchRequest request = localRequest(2);
  request.proxyType = proxy::ProxyType::proxy(proxy::ProxySource::premium(proxy::VPNType::vpn1, proxy::RegionType::us));
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    SCOPED_TRACE(toString(mode));
    themeManager.commitMode(mode);
    manager.showLauncherWindow(themeManager, configuration);
    auto* window = manager.launcherWC()->window();
    ASSERT_TRUE(testing::pumpUntil([&] { return window->get_mapped() && window->get_width() > 0; }));
    testing::pumpFrames(*window);
    int width = 0, before = 0, after = 0;
    window->get_default_size(width, before);
    EXPECT_EQ(shownLabel(*window, words), nullptr);

    manager.openBrowserWindow(request, themeManager, sessions, configuration);
    EXPECT_EQ(manager.browserWC(), nullptr);
    EXPECT_TRUE(logs.contains("WindowManager: no proxy provider for Premium — launch aborted"));
    ASSERT_TRUE(testing::pumpUntil([&] { return shownLabel(*window, words) != nullptr; })) << "the words on screen";
    testing::pumpFrames(*window, 3);
    window->get_default_size(width, after);
    EXPECT_GT(after, before) << "the window grew to show them";
    auto& label = *shownLabel(*window, words);
    auto* content = window->get_child();
    const auto shown = testing::boundsIn(label, *window);
    const auto inside = testing::boundsIn(*content, *window);
    EXPECT_LE(shown.get_y() + shown.get_height(), inside.get_y() + inside.get_height());
    auto* root = findDescendant<launcher::gtk::LauncherRootView>(*window);
    ASSERT_NE(root, nullptr);
    const auto launch = testing::boundsIn(root->form()->launchButton(), *window);
    EXPECT_GE(shown.get_y(), launch.get_y() + launch.get_height()) << "under Launch";
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(label.get_parent()->gobj())),
              GTK_ACCESSIBLE_ROLE_ALERT);
    const testing::WidgetImage image(*window);
    const std::string path =
        std::string(TB_SCREENSHOT_DIR) + "/launcher-launch-refused-" + std::string(toString(mode)) + ".png";
    EXPECT_TRUE(image.savePng(path)) << path;

    // The next change: the address, as typing edits it.
    root->form()->addressField().entry().set_text("example.com");
    testing::pumpMainLoop();
    EXPECT_EQ(shownLabel(*window, words), nullptr);
    manager.launcherWC()->close();
    testing::pumpMainLoop();
  }
}

}  // namespace
}  // namespace tamberlyne::app
