// The launcher window on real widgets: what the form shows for each state, the window following the form's height,
// the forced-update overlay replacing the form, and screenshots in light and dark for review.
#include <gtest/gtest.h>

#include "LauncherFakes.h"
#include "TestSupport.h"
#include "GtkTestSupport.h"
#include "Screenshot.h"
#include "core/gtk/TamberlyneWindowController.h"
#include "design/StyleSheet.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/ThemeManager.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "design/gtk/ThemeStyleProvider.h"
#include "launcher/LauncherStartURLPreferences.h"
#include "launcher/gtk/LauncherRootView.h"
#include "core/AnalyticsManager.h"
#include "core/CrashReportingManager.h"
#include "core/GLibMainLoop.h"
#include "updates/AppUpdaterDelegate.h"
#include "updates/FeedUpdater.h"
#include "updates/UpdateCheckAnswer.h"
#include "updates/gtk/ForceUpdateWindowContent.h"
#include "updates/gtk/UpdateAnswerDialog.h"

namespace tamberlyne::launcher::gtk {
namespace {

using design::AppearanceMode;

// What a press of the button does, at once (activating a GTK button emits its click only after a short animation).
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

class LauncherWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ensureGtkWithSoftwareRenderer();
    design::gtk::ThemeStyleProvider::install(design::TamberlyneLightTheme(), design::TamberlyneDarkTheme());
  }

  void open(AppearanceMode mode = AppearanceMode::light) {
    themeStore.values["AppearanceMode"] = std::string(design::toString(mode));
    themeManager = std::make_unique<design::ThemeManager>(std::make_shared<design::TamberlyneLightTheme>(),
                                                          std::make_shared<design::TamberlyneDarkTheme>(), themeStore,
                                                          &host);
    themeManager->applyAppearanceToAllWindows(themeManager->mode.get());
    auto makeForm = [this] {
      const auto configuration = AppConfiguration::production();
      LauncherForm::Sources sources{premium, remote,
                                    std::make_unique<proxy::VPNProvider>(configuration.vpnConfigurations, templates)};
      return std::make_unique<LauncherForm>(
          configuration, preferences, [this](const LaunchRequest& request) { launched.push_back(request); },
          std::move(sources));
    };
    root = Gtk::make_managed<LauncherRootView>(*themeManager, makeForm, [this](double height) {
      reported.push_back(height);
      controller->fitContentHeight(height);
    });
    // Held as the program holds it: the forced-update overlay takes the root's place and the form goes.
    content = std::make_unique<updates::gtk::ForceUpdateWindowContent>(gate, *root, [this] { root->discardForm(); });
    controller = std::make_unique<core::gtk::TamberlyneWindowController>(*content, 500, 530, false, 18);
    controller->headerBar().add_css_class("tb-titlebar-clear");
    controller->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return window().get_mapped() && window().get_width() > 0; }));
    settle();
  }

  Gtk::Window& window() { return *controller->window(); }
  LauncherView& form() { return *root->form(); }
  int windowHeight() {
    int width = 0, height = 0;
    window().get_default_size(width, height);
    return height;
  }
  // Lets the form's height report and the window's resize go through, and the switches end their animation.
  void settle() {
    testing::pumpMainLoop();
    if (root->form()) {
      form().premiumSwitch().toggle().finishAnimation();
      form().vpnSwitch().toggle().finishAnimation();
    }
    testing::pumpFrames(window());
  }
  void screenshot(const std::string& name) {
    settle();
    saveScreenshot(window(), name);
  }

  testing::MemoryKeyValueStore themeStore;
  testing::MemoryKeyValueStore preferences;
  design::gtk::GtkAppearanceHost host;
  std::unique_ptr<design::ThemeManager> themeManager;
  updates::ForceUpdateGate gate;
  fakes::FakePremiumProxies premium;
  fakes::FakeRemoteConfig remote;
  fakes::FakeTemplates templates;
  std::vector<LaunchRequest> launched;
  std::vector<double> reported;
  LauncherRootView* root = nullptr;  // owned by the content
  std::unique_ptr<updates::gtk::ForceUpdateWindowContent> content;
  std::unique_ptr<core::gtk::TamberlyneWindowController> controller;
};

TEST_F(LauncherWindowTest, FreshLauncherInLightAndDark) {
  for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
    open(mode);
    EXPECT_TRUE(window().has_css_class(mode == AppearanceMode::dark ? "tb-dark" : "tb-light"));
    EXPECT_TRUE(window().has_css_class("tb-branded"));
    // Appearing filled the empty address from the (empty) preferences and started one refresh.
    EXPECT_EQ(form().addressField().text(), "about:blank");
    EXPECT_EQ(premium.refreshes, mode == AppearanceMode::dark ? 2 : 1);
    EXPECT_EQ(form().tabsPicker().selection(), LauncherTabPreset::one);
    EXPECT_EQ(form().tabsPicker().options().size(), 5u);
    EXPECT_FALSE(form().vpnSwitch().isOn());
    EXPECT_FALSE(form().premiumSwitch().get_sensitive());
    EXPECT_TRUE(form().vpnPicker()->isDisabled());
    EXPECT_TRUE(form().regionPicker().isDisabled());
    EXPECT_EQ(form().regionPicker().selection(), proxy::RegionType::uk);
    EXPECT_FALSE(form().statusLine().get_visible());
    EXPECT_FALSE(form().poolMissingText().get_visible());
    EXPECT_FALSE(form().launchButton().isDisabled());
    ASSERT_FALSE(reported.empty());
    screenshot(std::string("launcher-") + std::string(design::toString(mode)));
    controller.reset();
    content.reset();
  }
}

TEST_F(LauncherWindowTest, EditsReachTheViewModelAndLaunchHandsTheRequestOn) {
  open();
  form().addressField().entry().set_text("example.com");  // as typing does
  EXPECT_EQ(form().form().viewModel().settings.get().address, "example.com");
  click(form().vpnSwitch());
  EXPECT_TRUE(form().vpnSwitch().isOn());
  EXPECT_FALSE(form().regionPicker().isDisabled());
  form().regionPicker().dropDown().set_selected(6);  // AU, CA, NL, NZ, UAE, UK, US
  EXPECT_EQ(form().form().viewModel().settings.get().selectedRegion, proxy::RegionType::us);
  form().tabsPicker().dropDown().set_selected(1);
  click(form().launchButton());
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].address, "example.com");
  EXPECT_EQ(launched[0].numberOfTabs, 3);
  EXPECT_EQ(launched[0].proxyType,
            proxy::ProxyType::proxy(proxy::ProxySource::builtIn(proxy::VPNType::vpn1, proxy::RegionType::us)));

  // A blank address keeps "Launch" disabled.
  form().addressField().entry().set_text("  ");
  EXPECT_TRUE(form().launchButton().isDisabled());
}

TEST_F(LauncherWindowTest, VPNUnavailableTextGrowsTheWindowAndGoesWhenThePoolArrives) {
  templates.hasPool = false;
  open();
  const int before = windowHeight();
  click(form().vpnSwitch());
  settle();
  EXPECT_TRUE(form().poolMissingText().get_visible());
  EXPECT_TRUE(form().launchButton().isDisabled());
  const int grown = windowHeight();
  EXPECT_GT(grown, before);
  screenshot("launcher-vpn-unavailable");

  // A remote-configuration fetch brings the pool: the text goes, the window shrinks back, "Launch" is enabled.
  templates.hasPool = true;
  remote.changed.emit();
  settle();
  EXPECT_FALSE(form().poolMissingText().get_visible());
  EXPECT_FALSE(form().launchButton().isDisabled());
  EXPECT_EQ(windowHeight(), before);
}

TEST_F(LauncherWindowTest, PremiumLoadingShowsTheSpinnerLineAndLocksTheSwitch) {
  open();
  click(form().vpnSwitch());
  premium.publish(false, true);
  settle();
  EXPECT_TRUE(form().statusLine().get_visible());
  EXPECT_TRUE(form().statusSpinner().get_visible());
  EXPECT_EQ(form().statusText().get_text(), "Loading premium proxies…");
  EXPECT_FALSE(form().premiumSwitch().get_sensitive());
  screenshot("launcher-premium-loading");

  // Loaded without rows: a refused switch shows the message, which goes as soon as rows arrive.
  premium.publish(false, false);
  EXPECT_TRUE(form().premiumSwitch().get_sensitive());
  click(form().premiumSwitch());
  EXPECT_FALSE(form().premiumSwitch().isOn());
  EXPECT_EQ(form().statusText().get_text(), "No premium proxies are available.");
  EXPECT_FALSE(form().statusSpinner().get_visible());
  premium.publish(true, false);
  EXPECT_FALSE(form().statusLine().get_visible());
  click(form().premiumSwitch());
  EXPECT_TRUE(form().premiumSwitch().isOn());
  // Premium on: the pickers are locked, the premium switch can still go off.
  EXPECT_TRUE(form().vpnPicker()->isDisabled());
  EXPECT_TRUE(form().regionPicker().isDisabled());
  EXPECT_TRUE(form().premiumSwitch().get_sensitive());
}

TEST_F(LauncherWindowTest, ForcedUpdateOverlayReplacesTheFormAndTheWindowKeepsItsSize) {
  open();
  const int height = windowHeight();
  const auto reports = reported.size();
  gate.isBlocking.set(true);
  settle();
  EXPECT_EQ(root->form(), nullptr);
  EXPECT_TRUE(content->showsOverlay());
  EXPECT_TRUE(content->overlay().is_drawable());
  EXPECT_FALSE(root->is_drawable());
  EXPECT_EQ(windowHeight(), height);
  EXPECT_EQ(reported.size(), reports);
  // A start-page save no longer reaches a discarded form.
  LauncherStartURLPreferences::didSave().emit({"https://new.example/", "about:blank"});
}

// The scrim darkens the title bar too: its background comes out at 0.45 of its brightness (black at 0.55 over it),
// under its window buttons, in both appearances. Screenshots of the blocked launcher for review.
TEST_F(LauncherWindowTest, ForcedUpdateScrimDarkensTheTitleBarInLightAndDark) {
  gate.currentMarketing.set("3.7.2");
  gate.currentBuild.set(41);
  gate.requiredMarketing.set("3.8.0");
  gate.requiredBuild.set(0);
  for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
    gate.isBlocking.set(false);
    open(mode);
    // The title bar over the content's width (a window without a compositor draws a frame around both).
    const auto header = testing::boundsIn(controller->headerBar(), window());
    const auto below = testing::boundsIn(*window().get_child(), window());
    const Gdk::Rectangle titlebar(below.get_x(), header.get_y(), below.get_width(), below.get_y() - header.get_y());
    ASSERT_GT(titlebar.get_height(), 20);
    const testing::WidgetImage unblocked(window());

    gate.isBlocking.set(true);
    settle();
    const testing::WidgetImage blocked(window());
    // Less a pixel along the edges, which the scaled picture blends with its neighbours.
    auto area = blocked.pixelsWithin(titlebar);
    area = Gdk::Rectangle(area.get_x() + 1, area.get_y() + 1, area.get_width() - 2, area.get_height() - 2);
    const auto buttons = testing::controlsIn(controller->headerBar(), window(), blocked, 2);
    ASSERT_FALSE(buttons.empty()) << "the window buttons";
    const auto darkening =
        testing::compareDarkened(unblocked, blocked, area, 1 - design::StyleSheet::kScrimOpacity, 3, buttons);
    EXPECT_GT(darkening.compared, static_cast<std::size_t>(area.get_width() * area.get_height() * 3 / 4));
    EXPECT_EQ(darkening.mismatched, 0u) << design::toString(mode) << ", first at " << darkening.firstMismatch;
    saveScreenshot(window(), std::string("launcher-forced-update-") + std::string(design::toString(mode)));
    controller.reset();
    content.reset();
  }
}

// The texts of the labels that show within `root`, in order.
std::vector<std::string> shownTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& widget) {
    if (!widget.is_drawable()) return;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && !label->get_text().empty()) {
      texts.emplace_back(label->get_text());
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) visit(*child);
  };
  visit(root);
  return texts;
}

// Right to left the launcher mirrors: a switch that is off shows its knob at its right end, and the forced-update
// overlay takes the form's place as it does left to right. Screenshots of both in both appearances.
TEST_F(LauncherWindowTest, RightToLeftTheFormAndTheForcedUpdateOverlayInLightAndDark) {
  const testing::TextDirectionInScope inScope(Gtk::TextDirection::RTL);
  gate.currentMarketing.set("3.7.2");
  gate.currentBuild.set(41);
  gate.requiredMarketing.set("3.8.0");
  gate.requiredBuild.set(0);
  for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
    const std::string name(design::toString(mode));
    SCOPED_TRACE(name);
    gate.isBlocking.set(false);
    open(mode);
    ASSERT_FALSE(form().vpnSwitch().isOn());
    EXPECT_EQ(knobEnd(form().vpnSwitch().toggle()), KnobEnd::right) << "off is the leading end";
    screenshot("launcher-rtl-" + name);
    gate.isBlocking.set(true);
    settle();
    ASSERT_TRUE(content->showsOverlay());
    screenshot("launcher-forced-update-rtl-" + name);
    controller.reset();
    content.reset();
  }
}

// "Update Now" on the blocked launcher is a check the user starts, so it ends in the answer window of a failed check,
// in words, also when no check can run: without an update feed, and once the updater is gone. The answers go the way
// the program sends them: through the answering delegate over the program's own, which leaves the telemetry. Only a
// cycle that ran and failed counts as a failed update check and is reported as an error; a check that could not
// start sends neither. Screenshots of the answers in light and dark.
TEST_F(LauncherWindowTest, UpdateNowAnswersInAWindowAndOnlyACycleThatRanIsReported) {
  enum class Updater { feedless, gone, unreachableFeed };
  struct Case {
    const char* name;
    Updater updater;
    const char* reason;  // the start of the answer's detail
  };
  const std::vector<Case> cases{
      {"no-feed", Updater::feedless, "No update feed is configured for this copy of Tamberlyne."},
      {"updater-gone", Updater::gone, "Tamberlyne's updater is not running."},
      {"failed-cycle", Updater::unreachableFeed, "The update feed could not be reached: "},
  };
  // The telemetry seams, and the main loop where the updater's worker hands back its result, for this test only.
  struct Seams {
    Seams() {
      core::AnalyticsManager::setClient(&analytics);
      core::CrashReportingManager::setSharedForTesting(&crashManager);
      core::setMainLoop(&loop);
    }
    ~Seams() {
      core::setMainLoop(nullptr);
      core::CrashReportingManager::setSharedForTesting(nullptr);
      core::AnalyticsManager::setClient(nullptr);
    }
    testing::RecordingAnalyticsClient analytics;
    testing::RecordingCrashReporter crashReporter;
    core::CrashReportingManager crashManager{crashReporter};
    core::GLibMainLoop loop;
  } seams;
  auto& analytics = seams.analytics;
  auto& crashReporter = seams.crashReporter;
  const testing::RefusingPort refusing;
  gate.currentMarketing.set("3.7.2");
  gate.currentBuild.set(41);
  gate.requiredMarketing.set("3.8.0");
  gate.requiredBuild.set(0);
  for (const auto& c : cases) {
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(design::toString(mode)));
      analytics.events.clear();
      crashReporter.nonFatals.clear();
      updates::AppUpdaterDelegate reporting;
      updates::UpdateCheckAnswerDelegate answering(reporting, updates::RunningVersion{"3.7.2", 41});
      updates::gtk::UpdateAnswerDialog answers;
      answering.setShow([&](const updates::UpdateCheckAnswer& answer) { answers.show(answer); });
      gate.setCheckFailureReporter([&](const updates::UpdaterError& error) { answering.checkCouldNotStart(error); });
      updates::FeedUpdaterOptions options;
      if (c.updater == Updater::unreachableFeed) {
        options.feedURL = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/feed";
        options.allowLoopbackHttp = true;
      }
      auto updater = std::make_shared<updates::FeedUpdater>(answering, std::make_shared<core::CurlHttpTransport>(),
                                                            options);
      updater->start();
      gate.updaterController = updater;
      if (c.updater == Updater::gone) updater.reset();
      const auto press = [&](Gtk::Button& button) {
        click(button);
        if (updater) updater->waitForWorker();
        testing::pumpMainLoop();
      };

      gate.isBlocking.set(false);
      open(mode);
      gate.isBlocking.set(true);
      settle();
      auto& updateNow = content->overlay().updateNowButton();
      ASSERT_TRUE(updateNow.is_drawable());
      EXPECT_EQ(answers.visibleDialog(), nullptr);
      press(updateNow);

      auto* dialog = answers.visibleDialog();
      ASSERT_NE(dialog, nullptr) << "no answer window";
      ASSERT_TRUE(testing::pumpUntil([&] { return dialog->get_mapped(); }));
      testing::pumpFrames(*dialog);
      EXPECT_EQ(dialog->get_title(), "Check for Updates");
      EXPECT_EQ(dialog->get_transient_for(), &window());
      const auto texts = shownTexts(*dialog);
      ASSERT_EQ(texts.size(), 3u);
      EXPECT_EQ(texts[0], "Checking for updates failed");
      EXPECT_EQ(texts[1].rfind(c.reason, 0), 0u) << texts[1];
      EXPECT_EQ(texts[2], "OK");
      saveScreenshot(*dialog, std::string("launcher-update-now-") + c.name + "-" + std::string(design::toString(mode)));

      // The overlay stays, and asking again answers again.
      EXPECT_TRUE(content->showsOverlay());
      dialog->response(Gtk::ResponseType::OK);
      testing::pumpMainLoop();
      EXPECT_EQ(answers.visibleDialog(), nullptr);
      press(updateNow);
      EXPECT_NE(answers.visibleDialog(), nullptr);

      // Two presses: two failed update checks reported for cycles that ran, nothing for checks that never started.
      const std::size_t reported = c.updater == Updater::unreachableFeed ? 2 : 0;
      EXPECT_EQ(analytics.names(), std::vector<std::string>(reported, "update_check_completed"));
      for (const auto& event : analytics.events) EXPECT_EQ(event.parameters, (nlohmann::ordered_json{{"succeeded", false}}));
      EXPECT_EQ(crashReporter.nonFatals.size(), reported);
      for (const auto& error : crashReporter.nonFatals) EXPECT_EQ(error.localizedDescription.rfind(c.reason, 0), 0u);

      gate.setCheckFailureReporter(nullptr);
      controller.reset();
      content.reset();
    }
  }
}

TEST_F(LauncherWindowTest, SavedStartPageReplacesAnUntouchedAddress) {
  open();
  LauncherStartURLPreferences::didSave().emit({"https://new.example/", "about:blank"});
  EXPECT_EQ(form().addressField().text(), "https://new.example/");
}

}  // namespace
}  // namespace tamberlyne::launcher::gtk
