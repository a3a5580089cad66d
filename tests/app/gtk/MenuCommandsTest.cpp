// The menu commands on real browser windows, as the window manager builds them over the real engine: accelerators
// pressed through the X server, the menu bar with its Tab menu, the window the commands act on, and the title bar
// and the menus taking clicks under the forced-update scrim.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeShortcutsFlag.h"
#include "KeyPresser.h"
#include "WindowManagerFixture.h"
#include "chrome/gtk/ApplicationMenu.h"
#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"
#include "updates/gtk/ForceUpdateWindowContent.h"

namespace tamberlyne::app {
namespace {

namespace tt = tamberlyne::testing;
using Keys = tt::KeyPresser;

// An updater that never offers a check: canCheckForUpdates publishes false and checkForUpdates
// does nothing, so no test here starts a real update check.
class NoUpdater final : public updates::Updater {
 public:
  core::Published<bool>& canCheckForUpdates() override { return canCheck; }
  void checkForUpdates() override {}
  core::Published<bool> canCheck{false};
};

class MenuCommandsTest : public WindowManagerFixture {
 protected:
  ~MenuCommandsTest() override {
    // The windows go before the menu that acts on them.
    manager.closeAllBrowserWindows();
    // Lets the windows finish closing before the members, the menu among them, are destroyed after
    // this body.
    tt::pumpMainLoop();
    // The default Gtk::Settings is shared by the whole process, and the Tab menu test may leave
    // the dark preference on, so it is reset for the tests that follow.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
  }

  // A local browser window with `tabs` blank tabs, shown and holding the keyboard focus.
  browser::BrowserWindowState& openBrowserWindow(std::int64_t tabs) {
    // The state returned is that of the last root view in the manager's list. Focus is only an
    // EXPECT, so a window that fails to take focus is still returned and its test goes on.
    manager.openBrowserWindow(localRequest(tabs), themeManager, sessions, configuration);
    auto* window = manager.browserWC()->window();
    EXPECT_TRUE(Keys::focus(*window));
    tt::pumpFrames(*window);
    return *manager.browserRootViews().back()->state();
  }
  // The window state the menu's commands act on, read from the same shared provider the menu is
  // given below.
  browser::BrowserWindowState* current() { return browser::ActiveBrowserStateProvider::shared().current.get().get(); }
  // A linear search for the selected tab's ID. When no tab matches it returns tabs.size(), for
  // example 3 in a three-tab window, so a comparison with a real index fails instead of reading
  // past the end.
  std::size_t selectedIndex(const browser::BrowserWindowState& state) {
    const auto& tabs = state.tabs.get();
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i]->id() == state.selectedTabID.get()) return i;
    return tabs.size();
  }
  // Creates <TB_SCREENSHOT_DIR>/menu when it is missing. For example, "browser-tab-menu-dark"
  // becomes that directory's browser-tab-menu-dark.png.
  static std::string screenshotPath(const std::string& name) {
    const auto dir = std::filesystem::path(TB_SCREENSHOT_DIR) / "menu";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
  }

  // The members are built in this order, so app and flag exist before menu, which takes both,
  // along with the shared provider, a NoUpdater and a callback that does nothing.
  Glib::RefPtr<Gtk::Application> app = tt::gtkTestApplication();
  tt::FakeShortcutsFlag flag;
  chrome::gtk::ApplicationMenu menu{
      app, {browser::ActiveBrowserStateProvider::shared(), flag, std::make_shared<NoUpdater>(), [](const auto&) {}}};
};

TEST_F(MenuCommandsTest, NewCloseAndReopenTabFromTheKeyboard) {
  auto& state = openBrowserWindow(1);
  ASSERT_EQ(current(), &state);

  // With one tab, Ctrl+W goes to the fixture's termination handler, which counts the request, and
  // the tab stays.
  Keys::press("<Primary>w");
  EXPECT_EQ(terminationRequests, 1) << "Ctrl+W on the only tab asks to quit";
  EXPECT_EQ(state.tabs.get().size(), 1u);

  Keys::press("<Primary>t");
  ASSERT_EQ(state.tabs.get().size(), 2u);
  EXPECT_EQ(selectedIndex(state), 1u) << "the new tab is selected";
  // Gives the tab a URL of its own, so that the tab reopened by Ctrl+Shift+T can be told apart
  // from a new blank one.
  state.tabs.get()[1]->load(*browser::Url::parse("about:blank#closed"));

  Keys::press("<Primary>w");
  EXPECT_EQ(state.tabs.get().size(), 1u) << "with several tabs Ctrl+W closes the selected one";
  EXPECT_EQ(terminationRequests, 1);
  ASSERT_EQ(state.closedTabsStack.get().size(), 1u);

  Keys::press("<Primary><Shift>t");
  ASSERT_EQ(state.tabs.get().size(), 2u);
  EXPECT_EQ(state.tabs.get()[1]->addressText.get(), "about:blank#closed");
  EXPECT_TRUE(state.closedTabsStack.get().empty());

  // Emitting fetched makes the flag's new value take effect. After that, Ctrl+T leaves two tabs,
  // while Ctrl+W still takes them from 2 to 1.
  flag.enabled = false;  // the remote switch takes the keys away, except closing and reloading
  flag.fetched().emit();
  Keys::press("<Primary>t");
  EXPECT_EQ(state.tabs.get().size(), 2u);
  Keys::press("<Primary>w");
  EXPECT_EQ(state.tabs.get().size(), 1u);
}

TEST_F(MenuCommandsTest, DigitsSwitchTabsAndNineIsTheLast) {
  auto& state = openBrowserWindow(3);
  struct Case {
    const char* keys;
    std::size_t selected;
  };
  // The cases run in order, each starting from the selection the one before left. With three tabs,
  // Ctrl+4 and Ctrl+8 leave tab 0 selected, and Ctrl+9 picks the last tab, 2. Page_Down from 2
  // wraps to 0 and Page_Up from 0 wraps to 2. Ctrl+Tab from 2 wraps to 0, and Ctrl+Shift+Tab from
  // 0 wraps back to 2.
  for (const auto& [keys, selected] : std::vector<Case>{{"<Primary>1", 0}, {"<Primary>2", 1}, {"<Primary>3", 2},
                                                        {"<Primary>1", 0}, {"<Primary>4", 0}, {"<Primary>8", 0},
                                                        {"<Primary>9", 2}, {"<Primary>Page_Down", 0},
                                                        {"<Primary>Page_Up", 2}, {"<Primary>Tab", 0},
                                                        {"<Primary><Shift>Tab", 2}}) {
    Keys::press(keys);
    EXPECT_EQ(selectedIndex(state), selected) << keys;
  }
  // The numbered actions are enabled only up to the tab count: with three tabs, switch-to-tab-3 is
  // enabled and switch-to-tab-4 is not.
  EXPECT_FALSE(app->lookup_action("switch-to-tab-4")->get_enabled());
  EXPECT_TRUE(app->lookup_action("switch-to-tab-3")->get_enabled());
}

TEST_F(MenuCommandsTest, FocusAddressBarTwiceAsksTwice) {
  auto& state = openBrowserWindow(1);
  std::vector<core::Uuid> requests;
  // Only tokens that are set are recorded. The two presses must give two different UUIDs, so a
  // repeated press still counts as a new request.
  core::ScopedConnection watch = state.focusAddressBarToken.observe([&](const auto& token) {
    if (token) requests.push_back(*token);
  });
  Keys::press("<Primary>l");
  Keys::press("<Primary>l");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0], requests[1]);
}

TEST_F(MenuCommandsTest, ZoomStopsAtTheBoundsOfTheWebViewsZoom) {
  auto& state = openBrowserWindow(1);
  auto& view = state.selectedTab()->webView();
  struct Case {
    double from;
    const char* keys;
    double to;
  };
  // Each case sets the zoom, then presses once. From 1.0 a step up gives 1.1. From 4.9 it gives
  // 5.0, and at 5.0 it stays. From 0.26 a step down stops at the bound 0.25 instead of going
  // lower, and at 0.25 it stays. Ctrl+0 brings 3.0 back to 1.0.
  for (const auto& [from, keys, to] : std::vector<Case>{{1.0, "<Primary>equal", 1.1},
                                                        {4.9, "<Primary>equal", 5.0},
                                                        {5.0, "<Primary>equal", 5.0},
                                                        {0.26, "<Primary>minus", 0.25},
                                                        {0.25, "<Primary>minus", 0.25},
                                                        {3.0, "<Primary>0", 1.0}}) {
    view.setZoomLevel(from);
    Keys::press(keys);
    EXPECT_NEAR(view.zoomLevel(), to, 1e-9) << keys << " from " << from;
  }
}

TEST_F(MenuCommandsTest, BackIsDisabledWithoutHistoryAndGoesBackAfterANavigation) {
  auto& state = openBrowserWindow(1);
  EXPECT_FALSE(state.selectedTab()->canGoBack.get());
  EXPECT_FALSE(app->lookup_action("back")->get_enabled());
  EXPECT_FALSE(app->lookup_action("forward")->get_enabled());
  // Both back keys are pressed with no history, and neither may change the tab.
  Keys::press("<Alt>Left");
  Keys::press("<Primary>bracketleft");
  EXPECT_FALSE(state.selectedTab()->canGoBack.get());

  // Two real navigations: Back becomes usable, and Alt+Left goes back.
  auto* tab = state.selectedTab();
  int finishedLoads = 0;
  bool loading = false;
  // Counts the ends of loads, each a change of isLoading from true to false. Since loading starts
  // false, a first report of false is not counted.
  core::ScopedConnection watch = tab->isLoading.observe([&](const bool& now) {
    if (loading && !now) ++finishedLoads;
    loading = now;
  });
  tab->load(*browser::Url::parse("data:text/html,first"));
  ASSERT_TRUE(tt::pumpUntil([&] { return finishedLoads == 1; }, 20000));
  tab->load(*browser::Url::parse("data:text/html,second"));
  // Waits for canGoBack as well as for the second load to end, because the Back action is checked
  // against it right after.
  ASSERT_TRUE(tt::pumpUntil([&] { return finishedLoads == 2 && tab->canGoBack.get(); }, 20000));
  EXPECT_TRUE(app->lookup_action("back")->get_enabled()) << "the action follows the tab";
  Keys::press("<Alt>Left");
  EXPECT_TRUE(tt::pumpUntil([&] {
    auto url = tab->webView().url();
    return url && url->absoluteString() == "data:text/html,first" && tab->canGoForward.get();
  }, 20000));
  EXPECT_TRUE(app->lookup_action("forward")->get_enabled());
}

TEST_F(MenuCommandsTest, TwoWindowsTheCommandsActOnTheOneShownLast) {
  auto& first = openBrowserWindow(1);
  auto* firstWindow = manager.browserWC()->window();
  auto& second = openBrowserWindow(2);
  EXPECT_EQ(current(), &second);

  // The first window takes the focus, yet Ctrl+T takes the second window from 2 tabs to 3, since
  // the command follows the window shown last.
  ASSERT_TRUE(Keys::focus(*firstWindow)) << "the first window is in front";
  Keys::press("<Primary>t");
  EXPECT_EQ(first.tabs.get().size(), 1u);
  EXPECT_EQ(second.tabs.get().size(), 3u) << "the window shown last takes the command";
  Keys::press("<Primary>1");
  EXPECT_EQ(selectedIndex(second), 0u);
}

// The menu bar's title label of one menu.
Gtk::Widget* menuBarTitle(Gtk::Widget& root, const std::string& title) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    auto* label = dynamic_cast<Gtk::Label*>(child);
    if (label && std::string(label->get_text()) == title &&
        gtk_widget_get_ancestor(child->gobj(), GTK_TYPE_POPOVER_MENU_BAR))
      return label;
    if (auto* found = menuBarTitle(*child, title)) return found;
  }
  return nullptr;
}

// Clicks a menu's title in the menu bar; the menu's popover once it is open, or none.
Gtk::Popover* openMenu(Gtk::Widget& title) {
  // Clicks the title's center, then waits for a mapped popover among the title's siblings. The
  // result of pumpUntil is ignored, so if it times out the function returns nullptr.
  Keys::click(title, title.get_width() / 2.0, title.get_height() / 2.0);
  // The title sits in the bar's item, beside the item's popover.
  Gtk::Popover* popover = nullptr;
  tt::pumpUntil([&] {
    for (auto* c = title.get_parent()->get_first_child(); c; c = c->get_next_sibling())
      if (auto* p = dynamic_cast<Gtk::Popover*>(c); p && p->get_mapped()) popover = p;
    return popover != nullptr;
  });
  return popover;
}

TEST_F(MenuCommandsTest, TheBrowserWindowShowsTheMenuBarWithItsTabMenu) {
  openBrowserWindow(3);
  auto* window = manager.browserWC()->window();
  EXPECT_TRUE(window->get_show_menubar());
  auto* tabTitle = menuBarTitle(*window, "Tab");
  ASSERT_NE(tabTitle, nullptr);
  // Each pass switches both the GTK dark preference and the theme manager, then focuses and draws
  // the window before opening the menu, so the screenshot shows that appearance.
  for (bool dark : {false, true}) {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    themeManager.commitMode(dark ? design::AppearanceMode::dark : design::AppearanceMode::light);
    ASSERT_TRUE(Keys::focus(*window));
    tt::pumpFrames(*window);
    auto* popover = openMenu(*tabTitle);
    ASSERT_NE(popover, nullptr) << "the Tab menu opens";
    tt::pumpFrames(*popover);
    EXPECT_TRUE(Keys::saveScreen(*window, 640, 480, screenshotPath(dark ? "browser-tab-menu-dark" : "browser-tab-menu-light")));
    // Closes the menu and lets it go, so the next pass opens it anew.
    popover->popdown();
    tt::pumpMainLoop();
  }
}

// While the forced-update gate blocks the window, its title bar and menu bar sit under the scrim but keep their
// input: a click on a pill selects its tab, and a click on the Help menu's title opens it, with "Check for Updates…"
// in it.
TEST_F(MenuCommandsTest, TheTabStripAndTheMenusStayUsableUnderTheForcedUpdateScrim) {
  // The gate blocks before the window opens, so the window is built under the scrim.
  blockWithForcedUpdate();
  auto& state = openBrowserWindow(3);
  auto* window = manager.browserWC()->window();
  ASSERT_TRUE(manager.browserContent()->showsOverlay());
  ASSERT_GT(window->titlebarScrim(), 0) << "the title bar is under the scrim";

  auto* accessory = dynamic_cast<chrome::gtk::BrowserTabStripTitlebarAccessory*>(
      manager.browserWC()->headerBar().get_title_widget());
  ASSERT_NE(accessory, nullptr);
  const auto first = state.tabs.get().front()->id();
  // The tab opened last is the one selected, so the first tab is not. The click therefore has to
  // change the selection for the wait below to succeed.
  ASSERT_NE(state.selectedTabID.get(), first);
  auto& pill = accessory->strip().pill(first)->selectButton();
  Keys::click(pill, pill.get_width() / 2.0, pill.get_height() / 2.0);
  EXPECT_TRUE(tt::pumpUntil([&] { return state.selectedTabID.get() == first; })) << "the click selects the pill's tab";

  auto* helpTitle = menuBarTitle(*window, "Help");
  ASSERT_NE(helpTitle, nullptr);
  auto* popover = openMenu(*helpTitle);
  ASSERT_NE(popover, nullptr) << "the Help menu opens";
  // The menu item's label is found inside the opened popover itself.
  EXPECT_NE(menuBarTitle(*popover, "Check for Updates…"), nullptr);
  popover->popdown();
  tt::pumpMainLoop();
}

}  // namespace
}  // namespace tamberlyne::app
