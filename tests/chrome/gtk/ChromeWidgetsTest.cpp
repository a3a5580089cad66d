// The toolbar row's widgets on real GTK over a fake engine: which buttons show with which names, the duplicate
// popover's count and its card as drawn in both palettes, the "More" menu's rows, the badge, and the address bar's
// text, submit, clear and focus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FakeWebEngine.h"
#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "chrome/BrowserMenuBuilder.h"
#include "chrome/gtk/BrowserChromeView.h"
#include "chrome/gtk/DuplicateTabsPopoverView.h"
#include "core/GLibMainLoop.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/ThemeClassBinding.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::chrome::gtk {
namespace {

using browser::Url;
using A = BrowserToolbarAction;

// Collects each button's tooltip in the order the group lists its descriptors, skipping any
// descriptor the group has no button for, so a list shows only the buttons actually built, in
// their row order.
std::vector<std::string> tooltips(const BrowserToolbarView& group) {
  std::vector<std::string> texts;
  for (const auto& descriptor : group.buttons())
    if (auto* button = group.button(descriptor.action)) texts.push_back(button->get_tooltip_text());
  return texts;
}

// Fixture for the toolbar row's widget tests: it sets GTK up with the stylesheet for both
// palettes, points the shared analytics, crash reporting and main loop at its own members, and the
// destructor clears them again in reverse order.
class ChromeWidgetsTest : public ::testing::Test {
 protected:
  // GTK has to be up before any widget exists, and the shared services are registered before
  // open() creates a window state that reports to them.
  ChromeWidgetsTest() {
    testing::ensureGtkWithSoftwareRenderer();
    design::gtk::ThemeStyleProvider::install(light, dark);
    core::AnalyticsManager::setClient(&analytics);
    core::CrashReportingManager::setSharedForTesting(&crashManager);
    core::setMainLoop(&loop);
    windowHolder = std::make_unique<Gtk::Window>();  // after GTK is up
  }
  // The child is removed first and the loop pumped, so the chrome view and its pending idle work
  // finish while the main loop and services are still registered; only then are the globals
  // cleared.
  ~ChromeWidgetsTest() override {
    window().unset_child();
    testing::pumpMainLoop();
    core::setMainLoop(nullptr);
    core::CrashReportingManager::setSharedForTesting(nullptr);
    core::AnalyticsManager::setClient(nullptr);
  }

  // Builds a fresh window state with the given proxy type plus `tabs` blank tabs, wraps it in a
  // chrome view whose callbacks record into actions, items and counts, and shows it. Calling it
  // again replaces the state and the window's child. With 0 tabs the address bar is hidden, as the
  // second test checks.
  BrowserChromeView& open(proxy::ProxyType type, int tabs) {
    state = browser::BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService(),
                                                {.proxyType = type, .initialURL = *Url::parse("about:blank"), .crashReporting = &crashManager, .analytics = &analytics});
    for (int i = 0; i < tabs; ++i) state->addTab(Url::parse("about:blank"));
    // Managed: the window owns the view once it becomes its child, so `chrome` is only a
    // non-owning pointer. The duplicate picker gets the options 1, 2, 3, 5 and 10.
    chrome = Gtk::make_managed<BrowserChromeView>(
        state, BrowserMenuBuilder::currentMenu(),
        BrowserChromeView::Callbacks{[this](A action) { actions.push_back(action); },
                                     [this](BrowserMoreMenuItem item) { items.push_back(item); },
                                     [this](std::int64_t count) { counts.push_back(count); }},
        std::vector<std::int64_t>{1, 2, 3, 5, 10});
    window().set_child(*chrome);
    window().present();
    // A bounded wait for the window to be mapped with a real width, then two frames so layout and
    // drawing have settled before any check.
    EXPECT_TRUE(testing::pumpUntil([&] { return window().get_mapped() && window().get_width() > 0; }, 15000));
    testing::pumpFrames(window(), 2);
    return *chrome;
  }
  // What Return in the field does.
  static void pressReturn(BrowserAddressBarView& bar) { g_signal_emit_by_name(bar.entry().gobj(), "activate"); }
  // A failed ASSERT here returns only from this helper, not from the calling test. The popover
  // must be mapped and sized, and two frames drawn, before its picture is taken.
  static void saveScreenshot(Gtk::Popover& popover, const std::string& name) {
    ASSERT_TRUE(testing::pumpUntil([&] { return popover.get_mapped() && popover.get_width() > 0; }, 15000));
    testing::pumpFrames(popover, 2);
    const testing::WidgetImage image(popover);
    EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/" + name)) << name;
  }
  // Emits "clicked" directly, with no pointer events or focus involved, then pumps so any handler
  // work queued on the main loop has run before the caller checks.
  static void click(Gtk::Widget& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
    testing::pumpMainLoop();
  }

  design::TamberlyneLightTheme light;
  design::TamberlyneDarkTheme dark;
  testing::RecordingAnalyticsClient analytics;
  testing::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  core::GLibMainLoop loop;
  testing::FakeWebEngine engine;
  browser::SessionManager sessions{20};
  // Replaced on each open(); the chrome view holds the same state.
  std::shared_ptr<browser::BrowserWindowState> state;
  std::unique_ptr<Gtk::Window> windowHolder;
  Gtk::Window& window() { return *windowHolder; }
  BrowserChromeView* chrome = nullptr;
  // Every toolbar action the view reports, in order.
  std::vector<A> actions;
  std::vector<BrowserMoreMenuItem> items;
  std::vector<std::int64_t> counts;
};

// The leading group is fixed; the trailing group must match the menu builder's trailing entries
// one for one, in order.
TEST_F(ChromeWidgetsTest, WithASelectedTabTheRowShowsNavigationAddressBadgeAndTheMenusTooltips) {
  auto& row = open(proxy::ProxyType::local(), 1);
  EXPECT_EQ(tooltips(row.leadingGroup()), (std::vector<std::string>{"Back", "Forward", "Reload"}));
  std::vector<std::string> expected;
  for (const auto& entry : BrowserMenuBuilder::currentMenu().trailingEntries) expected.push_back(entry.tooltip);
  EXPECT_EQ(tooltips(row.trailingGroup()), expected);
  EXPECT_EQ(row.trailingGroup().button(A::newTab)->get_tooltip_text(), "Open a new browser tab.");
  EXPECT_TRUE(row.addressBar().get_visible());
  EXPECT_EQ(row.badge().label().get_text(), "Local");
  EXPECT_TRUE(row.badge().label().has_css_class("tb-text-primary"));
  // The badge does not take pointer input, so it never swallows a click meant for what lies under
  // it.
  EXPECT_FALSE(row.badge().get_can_target()) << "clicks go through the badge";
  EXPECT_EQ(row.moreMenu().get_tooltip_text(), "More");

  // Each click reaches the action callback at once and in order.
  click(*row.leadingGroup().button(A::back));
  click(*row.trailingGroup().button(A::newTab));
  EXPECT_EQ(actions, (std::vector<A>{A::back, A::newTab}));

  // While the tab loads, reload becomes stop in place.
  state->selectedTab()->isLoading.set(true);
  // Only the third button changes; Back and Forward stay, and the stop button is then found under
  // A::stop.
  EXPECT_EQ(tooltips(row.leadingGroup()), (std::vector<std::string>{"Back", "Forward", "Stop"}));
  click(*row.leadingGroup().button(A::stop));
  EXPECT_EQ(actions.back(), A::stop);
}

// A premium proxy and no tabs: no tab is selected, so the address bar hides and the row centres
// itself.
TEST_F(ChromeWidgetsTest, WithoutASelectedTabThereIsNoAddressBarAndTheRowSitsInTheMiddle) {
  auto& row = open(proxy::ProxyType::proxy(proxy::ProxySource::premium(proxy::VPNType::vpn1, proxy::RegionType::us)),
                   0);
  EXPECT_FALSE(row.addressBar().get_visible());
  EXPECT_EQ(row.get_halign(), Gtk::Align::CENTER);
  EXPECT_EQ(tooltips(row.leadingGroup()), (std::vector<std::string>{"Back", "Forward", "Reload"}));
  click(*row.leadingGroup().button(A::reload));
  EXPECT_EQ(actions, std::vector<A>{A::reload});  // reported; the window ignores it
  EXPECT_EQ(row.badge().label().get_text(), "Premium");
  EXPECT_TRUE(row.badge().label().has_css_class("tb-text-connection"));
}

// The popover's count defaults to 2, only OK reports it, and a dismissal reports nothing.
TEST_F(ChromeWidgetsTest, DuplicatePopoverStartsAtTwoAndReportsOnlyAConfirmedCount) {
  auto& row = open(proxy::ProxyType::local(), 1);
  auto& group = row.trailingGroup();
  // Another test's window taking the focus would close an auto-hiding popover before the test is done with it.
  group.duplicatePopover()->set_autohide(false);
  // The duplicate button opens the popover instead of going through the action callback.
  group.handleToolbarButton(A::duplicateToTabsMenu);
  ASSERT_TRUE(testing::pumpUntil([&] { return group.showingDuplicatePopover(); }, 15000));
  EXPECT_TRUE(actions.empty()) << "the duplicate button reports no action";
  auto* content = dynamic_cast<DuplicateTabsPopoverView*>(group.duplicatePopover()->get_child());
  ASSERT_NE(content, nullptr);
  // 2 is the second of the options given in open().
  EXPECT_EQ(content->selectedCount(), 2);
  EXPECT_EQ(content->picker().options(), (std::vector<std::int64_t>{1, 2, 3, 5, 10}));
  saveScreenshot(*group.duplicatePopover(), "duplicate-popover.png");
  // The picker's label shows beside it. (The card's width and padding as drawn: the next test.)
  EXPECT_EQ(content->countLabel().get_text(), "Count");
  EXPECT_TRUE(content->countLabel().get_mapped());
  EXPECT_EQ(content->countLabel().get_parent(), content->picker().get_parent());

  // OK reports the picked count once and closes the popover.
  click(content->okButton());
  EXPECT_EQ(counts, std::vector<std::int64_t>{2});
  EXPECT_FALSE(group.showingDuplicatePopover());

  // A dismissal reports nothing; the next opening starts at 2 again, and a choice of 5 reports 5.
  group.handleToolbarButton(A::duplicateToTabsMenu);
  ASSERT_TRUE(testing::pumpUntil([&] { return group.showingDuplicatePopover(); }, 15000));
  // Closing without OK: counts must still hold only the first report.
  group.duplicatePopover()->popdown();
  testing::pumpMainLoop();
  EXPECT_EQ(counts.size(), 1u);
  group.handleToolbarButton(A::duplicateToTabsMenu);
  ASSERT_TRUE(testing::pumpUntil([&] { return group.showingDuplicatePopover(); }, 15000));
  content = dynamic_cast<DuplicateTabsPopoverView*>(group.duplicatePopover()->get_child());
  EXPECT_EQ(content->selectedCount(), 2);
  // Row index 3 of {1, 2, 3, 5, 10} is 5, the count expected below.
  content->picker().dropDown().set_selected(3);  // the user picks the fourth row
  click(content->okButton());
  EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 5}));
}

// The popover's card as drawn is the toolkit's "contents" node: its border box, background and border included.
TEST_F(ChromeWidgetsTest, DuplicatePopoverCardIs220WideAsDrawnWithItsPaddingInsideInBothPalettes) {
  // The desktop's dark preference is changed per palette below, and restored once both palettes
  // are done.
  auto settings = Gtk::Settings::get_default();
  const bool darkBefore = settings->property_gtk_application_prefer_dark_theme().get_value();
  // Each palette opens its own state and chrome, so nothing drawn for one carries into the other.
  for (const auto scheme : {design::ColorScheme::light, design::ColorScheme::dark}) {
    const std::string name = scheme == design::ColorScheme::dark ? "dark" : "light";
    SCOPED_TRACE(name);
    // The desktop's theme follows the committed mode, as the program sets it: the popover's own parts too.
    settings->property_gtk_application_prefer_dark_theme() = scheme == design::ColorScheme::dark;
    design::gtk::ThemeClassBinding::setSchemeClass(window(), scheme);
    auto& group = open(proxy::ProxyType::local(), 1).trailingGroup();
    Gtk::Popover& popover = *group.duplicatePopover();
    popover.set_autohide(false);  // another test's window taking the focus would close it
    group.handleToolbarButton(A::duplicateToTabsMenu);
    ASSERT_TRUE(testing::pumpUntil([&] { return popover.get_mapped() && popover.get_width() > 0; }, 15000));
    testing::pumpFrames(popover, 2);
    // The popover's first child is the toolkit's contents node, the card; the view set as its
    // child sits inside it.
    Gtk::Widget* card = popover.get_first_child();
    ASSERT_NE(card, nullptr);
    ASSERT_STREQ(gtk_widget_get_css_name(card->gobj()), "contents");
    auto* content = dynamic_cast<DuplicateTabsPopoverView*>(popover.get_child());
    ASSERT_NE(content, nullptr);

    const auto cardBounds = testing::boundsIn(*card, popover);
    const auto contentBounds = testing::boundsIn(*content, popover);
    // 220 wide with 14 on each side leaves the content 192 wide, and the outline counts inside the
    // 220.
    EXPECT_EQ(cardBounds.get_width(), 220) << "outline included";
    EXPECT_EQ(contentBounds.get_x() - cardBounds.get_x(), 14) << "the padding is inside the card";
    EXPECT_EQ(contentBounds.get_y() - cardBounds.get_y(), 14);
    EXPECT_EQ(cardBounds.get_x() + cardBounds.get_width() - contentBounds.get_x() - contentBounds.get_width(), 14);

    // In the drawn picture, across the card in its top padding below the rounding of its corners: the card's own
    // colour fills it inside its outline, and the outline is the card's outermost pixel on either side.
    const testing::WidgetImage image(popover);
    ASSERT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/duplicate-popover-" + name + ".png"))
        << image.failure();
    // The popover's bounds in itself give the offset subtracted below to turn widget coordinates
    // into image coordinates.
    const auto origin = testing::boundsIn(popover, popover);
    // 3 px above the content's top lies inside the 14 px top padding but low enough to clear the
    // rounded corners, so the row crosses the card's flat straight part.
    const int y = contentBounds.get_y() - 3 - origin.get_y();
    const int left = cardBounds.get_x() - origin.get_x(), right = left + cardBounds.get_width() - 1;
    const auto surface = (scheme == design::ColorScheme::dark ? static_cast<const design::AppTheme&>(dark) : light)
                             .surfaceCard();
    // A pixel is card colour when each channel, alpha included, lies within 2 of the theme's card
    // surface scaled to 0–255; this covers rounding in the renderer.
    const auto isCard = [&](int x) {
      const auto p = image.pixel(x, y);
      const auto near = [](int channel, double value) { return std::abs(channel - value * 255) <= 2; };
      return near(p.r, surface.red) && near(p.g, surface.green) && near(p.b, surface.blue) &&
             near(p.a, surface.alpha);
    };
    int run = 0;
    // Counted over the whole row, not just the card, so card colour leaking outside would also
    // fail: 220 wide less a 1 px outline on each side leaves 218.
    for (int x = 0; x < image.width(); ++x) run += isCard(x) ? 1 : 0;
    EXPECT_EQ(run, 218) << "inside the outline";
    EXPECT_TRUE(isCard(left + 1) && isCard(right - 1));
    // Each outermost column must differ from the card colour yet be drawn, not left transparent.
    for (const int edge : {left, right}) {
      EXPECT_FALSE(isCard(edge)) << edge;
      EXPECT_GT(image.pixel(edge, y).a, 0) << "the outline is drawn at " << edge;
    }

    // Closed and unparented before the next palette opens a new row into the same window.
    popover.popdown();
    testing::pumpMainLoop();
    window().unset_child();
    testing::pumpMainLoop();
  }
  settings->property_gtk_application_prefer_dark_theme() = darkBefore;
}

// Both rows carry their label and tooltip, a chosen row is reported, and the menu closes after the
// choice.
TEST_F(ChromeWidgetsTest, MoreMenuListsTheMakersPagesAndReportsTheChosenOne) {
  auto& row = open(proxy::ProxyType::local(), 1);
  auto* contact = row.moreMenu().row(BrowserMoreMenuItem::contactUs);
  auto* social = row.moreMenu().row(BrowserMoreMenuItem::twitter);
  ASSERT_NE(contact, nullptr);
  ASSERT_NE(social, nullptr);
  EXPECT_EQ(contact->get_label(), "Contact Us");
  EXPECT_EQ(contact->get_tooltip_text(), "Get in touch with the Tamberlyne support team.");
  EXPECT_EQ(social->get_label(), "Connect Us");
  EXPECT_EQ(social->get_tooltip_text(), "Follow Tamberlyne on X (Twitter) for updates.");
  // Another test's window taking the focus would close an auto-hiding popover before it is drawn.
  row.moreMenu().get_popover()->set_autohide(false);
  row.moreMenu().popup();
  ASSERT_TRUE(testing::pumpUntil([&] { return row.moreMenu().get_popover()->get_visible(); }, 15000));
  saveScreenshot(*row.moreMenu().get_popover(), "more-menu.png");
  click(*social);
  EXPECT_EQ(items, std::vector<BrowserMoreMenuItem>{BrowserMoreMenuItem::twitter});
  EXPECT_FALSE(row.moreMenu().get_popover()->get_visible());

  // A menu built with no items cannot be used at all.
  BrowserMoreMenuView empty({}, [](BrowserMoreMenuItem) {});
  EXPECT_FALSE(empty.get_sensitive());
}

// Two tabs are opened, and the selected one is the tab whose page receives the loads below.
TEST_F(ChromeWidgetsTest, AddressBarEditsSubmitsClearsAndFollowsTheSelection) {
  auto& row = open(proxy::ProxyType::local(), 2);
  auto& bar = row.addressBar();
  auto* second = state->selectedTab();
  auto& view = dynamic_cast<testing::FakeWebView&>(second->webView());
  const auto loadsBefore = view.loads.size();

  // Text that is only spaces loads nothing, but the tab's address text still mirrors the field as
  // typed.
  bar.entry().set_text("   ");
  pressReturn(bar);
  EXPECT_EQ(view.loads.size(), loadsBefore) << "blank text loads nothing";
  EXPECT_EQ(second->addressText.get(), "   ");

  bar.entry().set_text("example.org");
  EXPECT_EQ(second->addressText.get(), "example.org");
  pressReturn(bar);
  ASSERT_EQ(view.loads.size(), loadsBefore + 1);
  EXPECT_EQ(view.loads.back().absoluteString(), "https://example.org");
  EXPECT_EQ(bar.entry().get_text().raw(), second->addressText.get());

  // Text with a space becomes a search. "AT&T" and "c++" must come back whole from the q
  // parameter, so '&' and '+' cannot be left raw, where they would read as a separator or a space.
  bar.entry().set_text("two words");
  pressReturn(bar);
  EXPECT_EQ(view.loads.back().absoluteString().rfind("https://www.google.com/search?q=two", 0), 0u);
  for (const std::string typed : {"AT&T", "c++"}) {
    bar.entry().set_text(typed);
    pressReturn(bar);
    EXPECT_EQ(testing::queryValue(view.loads.back().absoluteString(), "q"), typed) << "the engine gets the whole text";
  }

  // Clearing empties both the field and the selected tab's address text.
  bar.clear();
  EXPECT_EQ(second->addressText.get(), "");
  EXPECT_EQ(bar.entry().get_text(), "");

  // The same bar follows the selection.
  auto* first = state->tabs.get().front().get();
  first->addressText.set("http://first.example/");
  state->selectedTabID.set(first->id());
  EXPECT_EQ(bar.entry().get_text(), "http://first.example/");
  EXPECT_EQ(bar.schemeSymbol(), "exclamationmark.triangle.fill");

  // A new focus token focuses the field; the same token again, or none, does not count as a request.
  window().set_focus(*row.leadingGroup().button(A::back));
  state->focusAddressBarToken.set(core::Uuid::random());
  EXPECT_TRUE(gtk_widget_is_ancestor(window().get_focus()->gobj(), GTK_WIDGET(bar.entry().gobj())) ||
              window().get_focus() == &bar.entry());
  // Setting the token to none must leave the focus where it was.
  window().set_focus(*row.leadingGroup().button(A::back));
  state->focusAddressBarToken.set(std::nullopt);
  EXPECT_EQ(window().get_focus(), row.leadingGroup().button(A::back));
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
