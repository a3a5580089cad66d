/*
 * Tests for BrowserCommands, run against a fixture that owns a fake engine, a session manager, an
 * ActiveBrowserStateProvider and a fake shortcuts flag. Windows are built by makeWindow and become
 * the commands' target only once showWindow or registerState hands them to the provider. The three
 * lambdas given to the commands report keyWindow and count close and about requests, and a
 * termination handler counts quit requests. The tests check enabled states per window state, that
 * each input to those states emits changed(), that the remote switch is re-read after each fetch,
 * how close, tab, navigation, zoom, focus and about commands act, and the accelerator table.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BrowserTestSupport.h"
#include "FakeShortcutsFlag.h"
#include "TestSupport.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "browser/BrowserWindowState.h"
#include "chrome/BrowserCommands.h"
#include "chrome/PageZoom.h"
#include "chrome/RemoteShortcutsFlag.h"
#include "core/ApplicationTermination.h"
#include "core/RemoteConfigManager.h"

namespace tamberlyne::chrome {
namespace {

using browser::BrowserWindowState;
using testing::url;
using C = BrowserCommand;

// Remote values held in memory; every fetch activates them.
class MemoryRemoteConfigClient final : public core::RemoteConfigClient {
 public:
  // The interval and defaults are dropped: each fetch copies whatever is in fetchable, and a key
  // missing from active reads as an empty string.
  void setMinimumFetchInterval(std::chrono::seconds) override {}
  void setDefaults(const std::map<std::string, core::RemoteValue>&) override {}
  // Activation and the completion both happen before this call returns, so the fetched values are
  // visible at once.
  void fetchAndActivate(std::function<void(const core::RemoteFetchResult&)> completion) override {
    active = fetchable;
    completion(core::RemoteFetchStatus::fetchedFromRemote);
  }
  std::string stringValue(const std::string& key) const override {
    auto it = active.find(key);
    return it == active.end() ? "" : it->second;
  }
  // Every bool key reads false; the shortcuts switch reaches the manager only as a JSON string
  // under kFeatureFlagsConfigKey.
  bool boolValue(const std::string&) const override { return false; }
  // fetchable is what the next fetch activates; active is what reads see until then.
  std::map<std::string, std::string> fetchable, active;
};

// Collects the action names of every spec whose enabled state equals wanted; the case table passes
// false to get the disabled set.
std::set<std::string> namesOf(const BrowserCommands& commands, bool wanted) {
  std::set<std::string> names;
  for (const auto& spec : browserCommandSpecs()) {
    if (commands.isEnabled(spec.command) == wanted) names.insert(spec.actionName);
  }
  return names;
}

// Public: the case table's steps arrange the fixture.
class BrowserCommandsTest : public testing::TelemetryFixture {
 public:
  // Quitting is replaced by a counter so a close of the only tab can be observed instead of ending
  // the run.
  BrowserCommandsTest() {
    core::setApplicationTerminationHandler([this] { ++terminationRequests; });
  }
  // Cleared so a later test never calls into this destroyed fixture through the handler.
  ~BrowserCommandsTest() override { core::setApplicationTerminationHandler(nullptr); }

  // Builds a window with tabs tab1 to tabN and an empty proxy pool, but does not register it, so
  // the commands ignore it until it is registered.
  std::shared_ptr<BrowserWindowState> makeWindow(int tabs) {
    BrowserWindowState::Options options;
    options.initialURL = url("https://start.example/");
    options.crashReporting = &crashManager;
    options.analytics = &analytics;
    auto window = BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService{}, options);
    for (int i = 0; i < tabs; ++i) window->addTab(url("https://tab" + std::to_string(i + 1) + ".example/"));
    return window;
  }
  // Registering makes this window the provider's current one, the one the commands act on.
  std::shared_ptr<BrowserWindowState> showWindow(int tabs) {
    auto window = makeWindow(tabs);
    provider.registerState(window);
    return window;
  }
  // Linear search for the selected ID; with no tab selected it returns tabs.size(), which never
  // equals a valid index.
  std::size_t selectedIndex(const BrowserWindowState& window) const {
    const auto& tabs = window.tabs.get();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i]->id() == window.selectedTabID.get()) return i;
    }
    return tabs.size();
  }

  testing::FakeWebEngine engine;
  browser::SessionManager sessions{20};
  browser::ActiveBrowserStateProvider provider;
  testing::FakeShortcutsFlag flag;
  // Read by the first callback; false stands for no key window at all, which disables close.
  bool keyWindow = true;
  int keyWindowCloses = 0, aboutShown = 0, terminationRequests = 0;
  // Declared last so it is built after the provider, flag and counters it captures and destroyed
  // before them.
  BrowserCommands commands{provider, flag,
                           {[this] { return keyWindow; }, [this] { ++keyWindowCloses; }, [this] { ++aboutShown; }}};
};

const std::set<std::string> kEveryCommand = [] {
  std::set<std::string> all;
  for (const auto& spec : browserCommandSpecs()) all.insert(spec.actionName);
  return all;
}();

// Names absent from the table are ignored by erase, so a misspelt exclusion leaves the set
// unchanged.
std::set<std::string> allBut(std::initializer_list<std::string> excluded) {
  auto names = kEveryCommand;
  for (const auto& name : excluded) names.erase(name);
  return names;
}

// With three tabs and no history, back and forward have nothing to go to and tabs 4 to 8 point
// past the last tab.
const std::set<std::string> kBackForwardAndHigherTabs = {"back", "forward", "switch-to-tab-4", "switch-to-tab-5",
                                                         "switch-to-tab-6", "switch-to-tab-7", "switch-to-tab-8"};

TEST_F(BrowserCommandsTest, EnabledStatesAndCloseTitleFollowTheActiveWindow) {
  struct Case {
    std::string name;
    std::function<void(BrowserCommandsTest&)> arrange;
    std::set<std::string> disabled;
    std::string closeTitle;
  };
  const std::vector<Case> cases = {
      {"no window at all", [](auto& t) { t.keyWindow = false; }, allBut({"about"}), "Close Window"},
      {"launcher only", [](auto&) {}, allBut({"about", "close"}), "Close Window"},
      {"browser window without tabs", [](auto& t) { t.showWindow(0); },
       allBut({"about", "close", "new-tab"}), "Close Tab"},
      {"one tab", [](auto& t) { t.showWindow(1); },
       {"reopen-closed-tab", "back", "forward", "next-tab", "previous-tab", "switch-to-tab-2", "switch-to-tab-3",
        "switch-to-tab-4", "switch-to-tab-5", "switch-to-tab-6", "switch-to-tab-7", "switch-to-tab-8"},
       "Close Tab"},
      {"three tabs", [](auto& t) { t.showWindow(3); },
       [] {
         // The three-tab case has no closed tab yet, so reopen is disabled as well.
         auto d = kBackForwardAndHigherTabs;
         d.insert("reopen-closed-tab");
         return d;
       }(),
       "Close Tab"},
      {"three tabs and a closed one on the stack",
       [](auto& t) {
         // Four tabs minus the closed first one leave three, and the closed one sits on the stack,
         // so reopen is enabled.
         auto window = t.showWindow(4);
         window->closeTab(window->tabs.get().front()->id());
       },
       kBackForwardAndHigherTabs, "Close Tab"},
      {"shortcuts switched off remotely",
       [](auto& t) {
         // With the switch off only about, close and reload-tab stay enabled, even with a closed
         // tab to reopen and several tabs to switch between.
         t.flag.enabled = false;
         auto window = t.showWindow(4);
         window->closeTab(window->tabs.get().front()->id());
       },
       allBut({"about", "close", "reload-tab"}), "Close Tab"},
  };
  // Each case starts from no current window, a key window and shortcuts on, so one case's
  // arrangement does not carry into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    provider.current.set(nullptr);
    keyWindow = true;
    flag.enabled = true;
    c.arrange(*this);
    EXPECT_EQ(namesOf(commands, false), c.disabled);
    // The title is "Close Window" while no browser window is current and "Close Tab" once one is,
    // even with zero tabs.
    EXPECT_EQ(commands.title(C::closeTabOrWindow), c.closeTitle);
  }
}

TEST_F(BrowserCommandsTest, EveryInputOfTheEnabledStatesAnnouncesAChange) {
  int changes = 0;
  core::ScopedConnection watch = commands.changed().connect([&] { ++changes; });
  // Any number of notifications passes as long as at least one arrived during act.
  auto expectChange = [&](const char* input, auto&& act) {
    const int before = changes;
    act();
    EXPECT_GT(changes, before) << input;
  };
  auto window = makeWindow(2);
  expectChange("the active window", [&] { provider.registerState(window); });
  expectChange("a new tab", [&] { window->addTab(); });
  expectChange("the selection", [&] { window->selectTab(0); });
  expectChange("the closed-tab stack", [&] { window->closedTabsStack.set({url("https://closed.example/")}); });
  // views[0] belongs to the first tab, which selectTab(0) has just selected, so its flags drive
  // back and forward.
  auto* fake = engine.views[0];
  expectChange("the selected tab's back flag", [&] {
    fake->canGoBackValue = true;
    // The fake's new flag counts only after updateNavigationState re-reads it.
    window->selectedTab()->updateNavigationState();
  });
  EXPECT_TRUE(commands.isEnabled(C::back));
  expectChange("the selected tab's forward flag", [&] {
    fake->canGoForwardValue = true;
    window->selectedTab()->updateNavigationState();
  });
  EXPECT_TRUE(commands.isEnabled(C::forward));
  expectChange("a remote fetch", [&] { flag.fetched().emit(); });
  expectChange("the key window", [&] { commands.keyWindowChanged(); });

  // After a switch of selection the flags of the newly selected tab count, not the old one's.
  window->selectTab(1);
  // views[1] still reports no history, so back turns off with the selection.
  EXPECT_FALSE(commands.isEnabled(C::back));
  const int before = changes;
  engine.views[0]->canGoBackValue = false;
  window->tabs.get()[0]->updateNavigationState();
  // Only the selected tab's navigation state is observed; the old tab's change must emit nothing.
  EXPECT_EQ(changes, before) << "a tab that is no longer selected is no longer watched";
}

TEST_F(BrowserCommandsTest, TheRemoteSwitchIsReadAfterEachFetch) {
  auto client = std::make_unique<MemoryRemoteConfigClient>();
  auto* remote = client.get();
  core::RemoteConfigManager remoteConfig(std::move(client));
  RemoteShortcutsFlag remoteFlag(remoteConfig);
  // Empty callbacks: this test only reads enabled states.
  BrowserCommands remoteCommands(provider, remoteFlag, {});
  showWindow(2);
  EXPECT_TRUE(remoteCommands.isEnabled(C::newTab)) << "on while no document is active";

  int changes = 0;
  core::ScopedConnection watch = remoteCommands.changed().connect([&] { ++changes; });
  // A valid document turning the switch off; the new-tab check must follow a fetch and an idle
  // loop.
  remote->fetchable[core::kFeatureFlagsConfigKey] = R"({"schemaVersion": 1, "shortcutsEnabled": false})";
  remoteConfig.fetchRemoteConfig();
  loop.runUntilIdle();
  EXPECT_GT(changes, 0);
  EXPECT_FALSE(remoteCommands.isEnabled(C::newTab));
  // Reload-tab is outside the switch, as in the case table.
  EXPECT_TRUE(remoteCommands.isEnabled(C::reloadTab));

  // An unparsable document must not leave the previous off value in force.
  remote->fetchable[core::kFeatureFlagsConfigKey] = "not json";
  remoteConfig.fetchRemoteConfig();
  loop.runUntilIdle();
  EXPECT_TRUE(remoteCommands.isEnabled(C::newTab)) << "an unusable document falls back to on";
}

TEST_F(BrowserCommandsTest, CloseTakesTheSelectedTabOrTheKeyWindow) {
  // No window registered and keyWindow true, so the key window closes.
  commands.perform(C::closeTabOrWindow);
  EXPECT_EQ(keyWindowCloses, 1) << "without a browser window the key window closes";

  auto window = showWindow(1);
  // Closing the only tab asks to quit instead, and the tab stays.
  commands.perform(C::closeTabOrWindow);
  EXPECT_EQ(terminationRequests, 1) << "the only tab asks to quit";
  EXPECT_EQ(window->tabs.get().size(), 1u);

  window->addTab(url("https://second.example/"));
  window->addTab(url("https://third.example/"));
  // Index 1 is the second tab; closing it moves the third to index 1 and pushes the second's
  // address onto the closed stack.
  window->selectTab(1);
  commands.perform(C::closeTabOrWindow);
  ASSERT_EQ(window->tabs.get().size(), 2u);
  EXPECT_EQ(window->tabs.get()[1]->addressText.get(), "https://third.example/");
  EXPECT_EQ(window->closedTabsStack.get().back().absoluteString(), "https://second.example/");

  // With tabs but no selection, neither a tab, the key window nor the application closes.
  window->selectedTabID.set(std::nullopt);
  commands.perform(C::closeTabOrWindow);
  EXPECT_EQ(window->tabs.get().size(), 2u) << "no selected tab: nothing closes";
  EXPECT_EQ(keyWindowCloses, 1);
  EXPECT_EQ(terminationRequests, 1);
}

TEST_F(BrowserCommandsTest, TabCommandsActOnTheSelectedTabOfTheWindowShownLast) {
  auto first = makeWindow(3);
  auto second = makeWindow(2);
  provider.registerState(second);
  // The provider follows registration order, not which window is in front.
  provider.registerState(first);  // shown later: the commands act on it whichever window is in front

  // switchToTab is 1-based: tab 1 selects index 0, tab 3 index 2.
  commands.perform(switchToTab(1));
  EXPECT_EQ(selectedIndex(*first), 0u);
  commands.perform(switchToTab(3));
  EXPECT_EQ(selectedIndex(*first), 2u);
  commands.perform(switchToTab(4));  // disabled: fewer than four tabs
  EXPECT_EQ(selectedIndex(*first), 2u);
  commands.perform(C::nextTab);
  EXPECT_EQ(selectedIndex(*first), 0u) << "next wraps from the last to the first";
  commands.perform(C::previousTab);
  EXPECT_EQ(selectedIndex(*first), 2u) << "previous wraps from the first to the last";
  commands.perform(switchToTab(2));
  // Last tab means the final index whatever the count, here 2 with three tabs.
  commands.perform(C::switchToLastTab);
  EXPECT_EQ(selectedIndex(*first), 2u);

  // A new tab is appended at the end with about:blank.
  commands.perform(C::newTab);
  EXPECT_EQ(first->tabs.get().size(), 4u);
  EXPECT_EQ(first->tabs.get().back()->addressText.get(), "about:blank");
  commands.perform(C::duplicateTab);
  EXPECT_EQ(first->tabs.get().size(), 5u);
  // Close then reopen restores the count of five and empties the closed stack.
  commands.perform(C::closeTabOrWindow);
  commands.perform(C::reopenLastClosedTab);
  EXPECT_EQ(first->tabs.get().size(), 5u);
  EXPECT_TRUE(first->closedTabsStack.get().empty());
  EXPECT_EQ(second->tabs.get().size(), 2u) << "the window shown earlier is untouched";

  provider.unregisterState(second.get());  // an older window going away leaves the last one in charge
  EXPECT_EQ(provider.current.get(), first);
  provider.unregisterState(first.get());
  // With no window left the title falls back to "Close Window".
  EXPECT_EQ(commands.title(C::closeTabOrWindow), "Close Window");
}

TEST_F(BrowserCommandsTest, ReloadBackAndForwardReachTheSelectedTabsView) {
  auto window = showWindow(2);
  // addTab selects the newest tab, so with two tabs views[1] is the selected view.
  auto* view = engine.views[1];  // the second tab is selected
  commands.perform(C::back);
  EXPECT_EQ(view->backCount, 0) << "no history: Back is disabled";
  view->canGoBackValue = view->canGoForwardValue = true;
  window->selectedTab()->updateNavigationState();
  commands.perform(C::back);
  commands.perform(C::forward);
  EXPECT_EQ(view->backCount, 1);
  EXPECT_EQ(view->forwardCount, 1);

  flag.enabled = false;
  commands.perform(C::reloadTab);
  // Reload-tab still runs with the switch off, but reload-all never reaches the first tab's view.
  commands.perform(C::reloadAllTabs);  // gated by the remote switch
  EXPECT_EQ(view->reloadCount, 1);
  EXPECT_EQ(engine.views[0]->reloadCount, 0);
}

TEST_F(BrowserCommandsTest, ZoomStepsClampAtTheBounds) {
  auto window = showWindow(1);
  auto* view = engine.views[0];
  struct Case {
    double from;
    BrowserCommand command;
    double to;
  };
  // Steps multiply or divide by 1.1 and clamp to 0.25 to 5.0, for example 4.9 times 1.1 is 5.39
  // and becomes 5.0, and 0.26 divided by 1.1 is about 0.236 and becomes 0.25; actual size always
  // sets 1.0.
  for (const auto& [from, command, to] : std::vector<Case>{{1.0, C::zoomIn, 1.1},
                                                          {1.1, C::zoomIn, 1.1 * 1.1},
                                                          {4.9, C::zoomIn, 5.0},
                                                          {5.0, C::zoomIn, 5.0},
                                                          {1.0, C::zoomOut, 1.0 / 1.1},
                                                          {0.26, C::zoomOut, 0.25},
                                                          {0.25, C::zoomOut, 0.25},
                                                          {3.7, C::actualSize, 1.0},
                                                          {0.3, C::actualSize, 1.0}}) {
    view->zoom = from;
    // Zoom commands stay enabled at the bounds; the clamp happens when performing.
    EXPECT_TRUE(commands.isEnabled(command)) << "enabled at the bounds too";
    commands.perform(command);
    EXPECT_DOUBLE_EQ(view->zoom, to) << specFor(command).title << " from " << from;
  }
  EXPECT_DOUBLE_EQ(zoomedIn(1.21), 1.21 * 1.1) << "no rounding between steps";

  // Tabs exist but none is selected, so zoom reaches no view.
  window->selectedTabID.set(std::nullopt);
  view->zoom = 2.0;
  commands.perform(C::zoomIn);
  EXPECT_DOUBLE_EQ(view->zoom, 2.0) << "tabs but none selected: nothing";
}

TEST_F(BrowserCommandsTest, FocusAddressBarStoresAFreshTokenEachTime) {
  auto window = showWindow(1);
  std::vector<core::Uuid> tokens;
  // Only non-empty tokens are recorded; a fresh token each time makes a repeated focus visible to
  // observers.
  core::ScopedConnection watch = window->focusAddressBarToken.observe([&](const auto& token) {
    if (token) tokens.push_back(*token);
  });
  commands.perform(C::focusAddressBar);
  commands.perform(C::focusAddressBar);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_NE(tokens[0], tokens[1]);
}

// About ignores both the key window and the remote switch.
TEST_F(BrowserCommandsTest, AboutWorksWithoutAWindowAndWithShortcutsOff) {
  flag.enabled = false;
  keyWindow = false;
  commands.perform(C::about);
  showWindow(1);
  commands.perform(C::about);
  EXPECT_EQ(aboutShown, 2);
}

TEST_F(BrowserCommandsTest, AcceleratorsFollowTheLinuxKeyboard) {
  std::map<std::string, std::vector<std::string>> accels;
  std::set<std::string> seen;
  for (const auto& spec : browserCommandSpecs()) {
    accels[spec.actionName] = spec.accelerators;
    // No accelerator may appear in two specs.
    for (const auto& accel : spec.accelerators) EXPECT_TRUE(seen.insert(accel).second) << accel << " used twice";
  }
  EXPECT_EQ(accels["next-tab"].front(), "<Primary>Page_Down");
  EXPECT_EQ(accels["previous-tab"].front(), "<Primary>Page_Up");
  EXPECT_EQ(accels["duplicate-tab"], std::vector<std::string>{"<Primary><Shift>k"});
  EXPECT_EQ(accels["back"], (std::vector<std::string>{"<Primary>bracketleft", "<Alt>Left"}));
  EXPECT_EQ(accels["switch-to-last-tab"], std::vector<std::string>{"<Primary>9"});
  EXPECT_EQ(accels["switch-to-tab-8"], std::vector<std::string>{"<Primary>8"});
  EXPECT_TRUE(accels["about"].empty());
  for (const auto& [name, list] : accels) {
    for (const auto& accel : list) {
      // Ctrl+Alt combinations are kept out of the table for the desktop's own use.
      EXPECT_EQ(accel.find("<Primary><Alt>"), std::string::npos) << name << ": the desktop keeps Ctrl+Alt";
    }
  }
  EXPECT_EQ(specFor(switchToTab(5)).title, "Switch to Tab 5");
  // switch-to-last-tab carries no tab number, so numberedTab gives 0 for it.
  EXPECT_EQ(numberedTab(C::switchToLastTab), 0);
  EXPECT_EQ(browserCommandSpecs().size(), 26u);
}

}  // namespace
}  // namespace tamberlyne::chrome
