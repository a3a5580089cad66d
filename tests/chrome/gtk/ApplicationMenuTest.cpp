/*
 * Tests the application menu on a real GTK application: the menu bar's four menus and the actions
 * behind their items, how those actions' enablement follows the active browser state, the remote
 * shortcuts flag and the updater, how application windows are watched, and the About panel with
 * its links. The fixture points the core main loop at its own loop before the application starts,
 * and fakes record termination requests, opened links and update checks instead of acting on them.
 * itemsOf flattens a menu model into label and action pairs, so each menu is compared as one list.
 * Teardown drops the current state and the windows before it clears the main loop.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserTestSupport.h"
#include "FakeShortcutsFlag.h"
#include "GtkTestSupport.h"
#include "KeyPresser.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "browser/BrowserWindowState.h"
#include "chrome/gtk/ApplicationMenu.h"
#include "core/ApplicationTermination.h"
#include "core/GLibMainLoop.h"
#include "updates/AboutPanelOptions.h"

namespace tamberlyne::chrome::gtk {
namespace {

namespace tt = tamberlyne::testing;
using browser::BrowserWindowState;

// canCheck starts false, so check-for-updates starts disabled; checks counts calls of
// checkForUpdates, so a test sees whether activating the action reached the updater.
class FakeUpdater final : public updates::Updater {
 public:
  core::Published<bool>& canCheckForUpdates() override { return canCheck; }
  void checkForUpdates() override { ++checks; }
  core::Published<bool> canCheck{false};
  int checks = 0;
};

// Menu items of a model: label and action, section by section.
struct MenuItemFacts {
  std::string label, action;
};
// Asking for a string type means a missing attribute, or one of another type, comes back null, and
// the function then returns an empty string.
std::string textAttribute(const Glib::RefPtr<Gio::MenuModel>& menu, int i, Gio::MenuModel::Attribute attribute) {
  auto value = menu->get_item_attribute(i, attribute, Glib::VARIANT_TYPE_STRING);
  if (!value) return {};
  return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
}
// Items are visited in order; an item that links a section is replaced by that section's items,
// recursively, so sections vanish and only leaf items remain in display order. Submenu links are
// not followed.
std::vector<MenuItemFacts> itemsOf(const Glib::RefPtr<Gio::MenuModel>& menu) {
  std::vector<MenuItemFacts> items;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
      auto inner = itemsOf(section);
      items.insert(items.end(), inner.begin(), inner.end());
      continue;
    }
    items.push_back({textAttribute(menu, i, Gio::MenuModel::Attribute::LABEL),
                     textAttribute(menu, i, Gio::MenuModel::Attribute::ACTION)});
  }
  return items;
}

class ApplicationMenuTest : public ::testing::Test {
 protected:
  ApplicationMenuTest() {
    // Termination requests are only counted, so a command that would quit the program leaves the
    // test process running.
    core::setApplicationTerminationHandler([this] { ++terminationRequests; });
  }
  // The current state is cleared before the windows go; pumping runs the destroy handling and any
  // posted work while the loop is still installed, and the core main loop is unset only after
  // that.
  ~ApplicationMenuTest() override {
    provider.current.set(nullptr);
    core::setApplicationTerminationHandler(nullptr);
    for (auto& w : windows) w->destroy();
    tt::pumpMainLoop();
    core::setMainLoop(nullptr);
  }

  // A window of the application with a text field that holds the keyboard focus, as the address bar does.
  Gtk::ApplicationWindow& openWindow(bool withMenuBar = false) {
    auto window = std::make_unique<Gtk::ApplicationWindow>();
    // Closing hides the window rather than destroying it, so tests detect a close through
    // get_visible.
    window->set_hide_on_close(true);
    window->set_show_menubar(withMenuBar);
    window->set_default_size(700, 400);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_valign(Gtk::Align::START);
    window->set_child(*entry);
    app->add_window(*window);
    // The fixture owns each window through the vector; the returned reference stays valid until
    // teardown.
    windows.push_back(std::move(window));
    EXPECT_TRUE(tt::KeyPresser::focus(*windows.back()));
    entry->grab_focus();
    return *windows.back();
  }
  // The tab count is exactly `tabs`: with three tabs, switch-to-tab-3 is enabled and
  // switch-to-tab-4 is not. Right after registration the File menu reads Close Tab, so the
  // registered state is the current one.
  std::shared_ptr<BrowserWindowState> showBrowserState(int tabs) {
    BrowserWindowState::Options options;
    options.initialURL = tt::url("https://start.example/");
    options.crashReporting = &crashManager;
    options.analytics = &analytics;
    auto state = BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService{}, options);
    for (int i = 0; i < tabs; ++i) state->addTab(tt::url("https://tab" + std::to_string(i + 1) + ".example/"));
    provider.registerState(state);
    return state;
  }
  static std::string screenshotPath(const std::string& name) {
    const auto dir = std::filesystem::path(TB_SCREENSHOT_DIR) / "screenshots" / "menu";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
  }
  // Names are bare, without the "app." prefix that the menu items carry.
  bool enabled(const char* action) { return app->lookup_action(action)->get_enabled(); }

  // Before every other member: the menu's models post to the main loop as they are made.
  core::GLibMainLoop loop;
  // A lambda initializer lets setMainLoop run before the application starts; it relies on loop
  // being declared earlier, because members are built in declaration order.
  Glib::RefPtr<Gtk::Application> app = [this] {
    core::setMainLoop(&loop);
    return tt::startedTestApplication();
  }();
  tt::RecordingAnalyticsClient analytics;
  tt::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  tt::FakeWebEngine engine;
  browser::SessionManager sessions{20};
  browser::ActiveBrowserStateProvider provider;
  tt::FakeShortcutsFlag flag;
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
  std::vector<std::string> opened;
  int terminationRequests = 0;
  std::vector<std::unique_ptr<Gtk::ApplicationWindow>> windows;
  // Declared last, so everything handed to the menu exists before it is built; the open callback
  // records each address instead of opening it.
  ApplicationMenu menu{app, {provider, flag, updater, [this](const std::string& a) { opened.push_back(a); }}};
};

TEST_F(ApplicationMenuTest, TheMenuBarHoldsTheFourMenusWithCheckForUpdatesRightAfterAbout) {
  auto bar = menu.menuBar().model();
  ASSERT_EQ(bar->get_n_items(), 4);
  std::vector<std::string> titles;
  std::vector<std::vector<MenuItemFacts>> menus;
  for (int i = 0; i < 4; ++i) {
    titles.push_back(textAttribute(bar, i, Gio::MenuModel::Attribute::LABEL));
    menus.push_back(itemsOf(bar->get_item_link(i, Gio::MenuModel::Link::SUBMENU)));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "View", "Tab", "Help"}));
  auto labels = [](const std::vector<MenuItemFacts>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.label);
    return out;
  };
  EXPECT_EQ(labels(menus[0]),
            (std::vector<std::string>{"New Tab", "Reopen Last Closed Tab", "Duplicate Tab", "Close Window"}));
  EXPECT_EQ(labels(menus[1]), (std::vector<std::string>{"Reload Tab", "Reload All Tabs", "Back", "Forward", "Zoom In",
                                                         "Zoom Out", "Actual Size", "Focus Address Bar",
                                                         "Take Screenshot", "Burn IP and Reload"}));
  EXPECT_EQ(labels(menus[2]),
            (std::vector<std::string>{"Next Tab", "Previous Tab", "Switch to Tab 1", "Switch to Tab 2",
                                      "Switch to Tab 3", "Switch to Tab 4", "Switch to Tab 5", "Switch to Tab 6",
                                      "Switch to Tab 7", "Switch to Tab 8", "Switch to Last Tab"}));
  ASSERT_EQ(menus[3].size(), 2u);
  EXPECT_EQ(menus[3][0].label, "About Tamberlyne");
  EXPECT_EQ(menus[3][0].action, "app.about");
  EXPECT_EQ(menus[3][1].label, "Check for Updates…");
  EXPECT_EQ(menus[3][1].action, "app.check-for-updates");
  for (const auto& m : menus) {
    // substr(4) strips the "app." prefix, so every item's action must exist on the application.
    for (const auto& item : m) EXPECT_TRUE(app->has_action(item.action.substr(4))) << item.action;
  }

  showBrowserState(1);
  // Item 3 of the File menu switches between Close Tab and Close Window as a current browser state
  // appears and disappears.
  EXPECT_EQ(itemsOf(bar->get_item_link(0, Gio::MenuModel::Link::SUBMENU))[3].label, "Close Tab");
  provider.current.set(nullptr);
  EXPECT_EQ(itemsOf(bar->get_item_link(0, Gio::MenuModel::Link::SUBMENU))[3].label, "Close Window");
}

TEST_F(ApplicationMenuTest, ActionsFollowTheStateAndTheRemoteSwitch) {
  // With no state, new-tab and close are both disabled.
  EXPECT_FALSE(enabled("new-tab"));
  EXPECT_FALSE(enabled("close")) << "no window at all";
  auto state = showBrowserState(3);
  EXPECT_TRUE(enabled("new-tab"));
  EXPECT_TRUE(enabled("switch-to-tab-3"));
  EXPECT_FALSE(enabled("switch-to-tab-4"));
  EXPECT_FALSE(enabled("reopen-closed-tab"));
  // Closing a tab gives reopen-closed-tab something to reopen.
  state->closeTab(state->tabs.get().front()->id());
  EXPECT_TRUE(enabled("reopen-closed-tab"));

  // The new flag value takes effect only when fetched() is emitted; it turns off new-tab but
  // leaves reload-tab and about enabled.
  flag.enabled = false;
  flag.fetched().emit();
  EXPECT_FALSE(enabled("new-tab"));
  EXPECT_TRUE(enabled("reload-tab"));
  EXPECT_TRUE(enabled("about"));
}

TEST_F(ApplicationMenuTest, CloseWindowWithoutABrowserWindowClosesTheKeyWindow) {
  auto& first = openWindow();
  auto& second = openWindow();
  // Without a browser state the command is titled Close Window, and Ctrl+W hides only the window
  // opened last, which holds the focus.
  EXPECT_TRUE(enabled("close"));
  EXPECT_EQ(menu.commands().title(BrowserCommand::closeTabOrWindow), "Close Window");
  tt::KeyPresser::press("<Primary>w");
  EXPECT_TRUE(tt::pumpUntil([&] { return !second.get_visible(); }));
  EXPECT_TRUE(first.get_visible());
}

// The settings window is made anew at each opening and dropped after each closing; a window that leaves the
// application (gtkmm takes out a hidden one too) takes its watch with it, and one shown again is watched once.
TEST_F(ApplicationMenuTest, WindowsMadeAndDroppedAgainAndAgainLeaveNoWatchBehind) {
  auto& kept = openWindow();
  auto& actions = menu.commandActions();
  // One watch per application window: each of five extra windows raises the count by one, and
  // closing and dropping it brings the count back down.
  const auto watched = actions.watchedWindowCount();
  EXPECT_EQ(watched, app->get_windows().size());
  for (int i = 0; i < 5; ++i) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_hide_on_close(true);
    app->add_window(*window);
    window->present();
    tt::pumpMainLoop();
    EXPECT_EQ(actions.watchedWindowCount(), watched + 1);
    window->close();
    tt::pumpMainLoop();
    window.reset();
    tt::pumpMainLoop();
  }
  EXPECT_EQ(actions.watchedWindowCount(), watched);

  // Hiding the only shown window disables close; re-adding and presenting it enables close again
  // while the watch count stays the same, so the window is watched once, not twice.
  kept.set_visible(false);
  tt::pumpMainLoop();
  EXPECT_FALSE(enabled("close")) << "no window shown";
  app->add_window(kept);
  kept.present();
  tt::pumpMainLoop();
  EXPECT_TRUE(enabled("close"));
  EXPECT_EQ(actions.watchedWindowCount(), watched);
}

TEST_F(ApplicationMenuTest, AboutShowsOnePanelWithTheProgramsFactsAndOpensOnlyWebLinks) {
  app->activate_action("about");
  tt::pumpMainLoop();
  auto* dialog = menu.aboutPanel().visibleDialog();
  ASSERT_NE(dialog, nullptr);
  const auto options = updates::aboutPanelOptions(core::Bundle::main(), updates::currentYear());
  EXPECT_EQ(std::string(dialog->name().get_text()), "Tamberlyne");
  // The version line is built as "Version <applicationVersion> (<version>)" from the same options
  // the panel uses.
  EXPECT_EQ(std::string(dialog->version().get_text()),
            "Version " + options.applicationVersion + " (" + options.version + ")");
  EXPECT_NE(options.applicationVersion, "0.0.0") << "the build's own version";
  EXPECT_EQ(std::string(dialog->tagline().get_text()), "The high-performance browser for arbitrage and beyond.");
  EXPECT_EQ(std::string(dialog->buildChannel().get_text()), "Build channel: Production");
  // The rights notice starts with the current year and a space.
  EXPECT_EQ(std::string(dialog->rightsNotice().get_text()).substr(0, 5), std::to_string(updates::currentYear()) + " ");
  EXPECT_TRUE(dialog->logo().get_paintable()) << "the catalogue's logo";
  EXPECT_EQ(dialog->logo().get_pixel_size(), 64);

  // The three links are on the panel's one page, in a line, each a link to its address.
  tt::pumpUntil([&] { return dialog->get_mapped(); });
  // Links are compared by index with options.links, labelled Website, Support and Twitter in that
  // order.
  ASSERT_EQ(dialog->links().size(), 3u);
  const char* labels[] = {"Website", "Support", "Twitter"};
  std::vector<Gtk::LinkButton*> links;
  for (std::size_t i = 0; i < 3; ++i) {
    auto* link = dynamic_cast<Gtk::LinkButton*>(dialog->links()[i]);
    ASSERT_NE(link, nullptr) << labels[i];
    EXPECT_EQ(std::string(link->get_label()), labels[i]);
    EXPECT_EQ(std::string(link->get_uri()), *options.links[i].address);
    EXPECT_TRUE(link->is_drawable()) << labels[i] << " shows on the main page";
    links.push_back(link);
  }
  EXPECT_EQ(*options.links[1].address, "https://tamberlyne.org/contact");

  flag.enabled = false;  // About does not depend on the remote switch
  flag.fetched().emit();
  app->activate_action("about");
  tt::pumpMainLoop();
  // A second activation brings back the same dialog instead of opening another one.
  EXPECT_EQ(menu.aboutPanel().visibleDialog(), dialog) << "one panel at a time";

  // Each link's handler returns TRUE so GTK does not open it; the addresses go to the fixture's
  // callback in link order.
  for (auto* link : links) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(link->gobj(), "activate-link", &handled);
    EXPECT_TRUE(handled) << "the toolkit never opens a link itself";
  }
  EXPECT_EQ(opened, (std::vector<std::string>{*options.links[0].address, *options.links[1].address,
                                              *options.links[2].address}));
  opened.clear();
  // Non-web schemes are still reported as handled but never reach the callback.
  for (const char* uri : {"file:///etc/passwd", "javascript:alert(1)"}) {
    links[1]->set_uri(uri);
    gboolean handled = FALSE;
    g_signal_emit_by_name(links[1]->gobj(), "activate-link", &handled);
    EXPECT_TRUE(handled) << uri;
  }
  EXPECT_TRUE(opened.empty()) << "only web addresses are opened";

  // One screenshot per theme; the light preference is restored afterwards for later tests.
  for (bool dark : {false, true}) {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    tt::pumpFrames(*dialog);
    EXPECT_TRUE(tt::WidgetImage(*dialog).savePng(screenshotPath(dark ? "about-panel-dark" : "about-panel-light")));
  }
  Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;

  // Escape closes the panel through the window's close action.
  EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(dialog->gobj()), "window.close", nullptr));
  // Pumping lets the close finish, after which the panel reports no visible dialog.
  tt::pumpMainLoop();
  EXPECT_EQ(menu.aboutPanel().visibleDialog(), nullptr);
}

TEST_F(ApplicationMenuTest, CheckForUpdatesFollowsTheUpdatersCanCheckState) {
  auto action = app->lookup_action("check-for-updates");
  // Enablement follows the updater's canCheck, and a change reaches the action only once the main
  // loop has run.
  EXPECT_FALSE(action->get_enabled());
  updater->canCheck.set(true);
  EXPECT_FALSE(action->get_enabled()) << "the value reaches the item on the main loop";
  tt::pumpMainLoop();
  EXPECT_TRUE(action->get_enabled());

  // Activating while enabled calls checkForUpdates once; after canCheck turns false, a second
  // activation leaves the count at 1.
  flag.enabled = false;  // neither the remote switch nor a missing browser window disables it
  flag.fetched().emit();
  app->activate_action("check-for-updates");
  EXPECT_EQ(updater->checks, 1);

  updater->canCheck.set(false);
  tt::pumpMainLoop();
  EXPECT_FALSE(action->get_enabled());
  app->activate_action("check-for-updates");
  EXPECT_EQ(updater->checks, 1);
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
