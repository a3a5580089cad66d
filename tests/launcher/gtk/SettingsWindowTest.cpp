// The settings window on real widgets: the footer only while something is unsaved, the appearance preview and the
// fresh form after a commit or cancellation, the blank-page switch, Return and Escape, the account key, the
// minimum size and the one-window rule; screenshots in light and dark for review.
#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "PremiumTestSupport.h"
#include "TestSupport.h"
#include "Screenshot.h"
#include "core/GLibMainLoop.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "design/gtk/ThemeStyleProvider.h"
#include "launcher/gtk/SettingsWindowPresenter.h"

namespace tamberlyne::launcher::gtk {
namespace {

using Mode = SettingsViewModel::Mode;

// Emits "clicked" on the button's GObject; GLib runs signal handlers synchronously, so the
// widget's handler has run before the next line, with no pointer event and no need for the button
// to be on screen.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
// What Return in a field does.
void pressReturnIn(Gtk::Entry& entry) { g_signal_emit_by_name(entry.gobj(), "activate"); }

// Each test gets a fresh in-memory preference store holding a light appearance, an in-memory
// secret store, a counter of premium refreshes and a ThemeManager built on GtkAppearanceHost; no
// window exists until open() is called.
class SettingsWindowTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so GTK and both themes' style sheets are in place before any
  // test builds a window.
  static void SetUpTestSuite() {
    testing::ensureGtkWithSoftwareRenderer();
    design::gtk::ThemeStyleProvider::install(design::TamberlyneLightTheme(), design::TamberlyneDarkTheme());
  }

  // The appearance preference is written before the ThemeManager is built from the same store;
  // DarkWindowWithItsFooter rewrites it and calls SetUp again to get a manager built after the
  // change.
  void SetUp() override {
    core::setMainLoop(&loop);  // the keyring's answers come on it
    preferences.values["AppearanceMode"] = "light";
    themeManager = std::make_unique<design::ThemeManager>(std::make_shared<design::TamberlyneLightTheme>(),
                                                          std::make_shared<design::TamberlyneDarkTheme>(),
                                                          preferences, &host);
  }
  // The references point into the fixture, so the presenter must go before these members do;
  // TearDown resets it first.
  SettingsServices services() { return {*themeManager, preferences, secrets, [this] { ++premiumRefreshes; }}; }

  // A failed ASSERT here returns only from open(), not from the test, so the test's later lines
  // still run; settle() then lets the first frames and the switch animations finish.
  void open() {
    presenter = std::make_unique<SettingsWindowPresenter>(services());
    presenter->present();
    ASSERT_TRUE(testing::pumpUntil([&] { return window().get_mapped() && window().get_width() > 0; }));
    settle();
  }
  // Both accessors dereference current() unchecked, so they may be used only while a window is
  // open.
  Gtk::Window& window() { return presenter->current()->window(); }
  SettingsView& view() { return *presenter->current()->view(); }
  // The switch toggles are jumped to the end of their animations so knob positions and screenshots
  // show the final state; the view check skips this when no form is built.
  void settle() {
    testing::pumpMainLoop();
    if (presenter->current() && presenter->current()->view()) {
      view().blankPageSwitch().toggle().finishAnimation();
      view().confirmQuitSwitch().toggle().finishAnimation();
    }
    testing::pumpFrames(window());
  }
  void screenshot(const std::string& name) {
    settle();
    saveScreenshot(window(), name);
  }

  // The presenter goes while the main loop is still installed, and the loop is pumped so callbacks
  // it queued run before the loop is removed.
  void TearDown() override {
    presenter.reset();
    testing::pumpMainLoop();
    core::setMainLoop(nullptr);
  }

  // Members are destroyed in reverse order of declaration, so the presenter goes first, then the
  // theme manager, and the stores and loop last.
  core::GLibMainLoop loop;
  testing::MemoryKeyValueStore preferences;
  testing::MemorySecretStore secrets;
  int premiumRefreshes = 0;
  design::gtk::GtkAppearanceHost host;
  std::unique_ptr<design::ThemeManager> themeManager;
  std::unique_ptr<SettingsWindowPresenter> presenter;
};

// The defaults: no preview, about:blank as the start URL while the blank-page switch is still off,
// confirm-before-quit on, and no footer because nothing differs from what is stored.
TEST_F(SettingsWindowTest, OpeningChangesNothing) {
  open();
  EXPECT_FALSE(view().footer().get_visible());
  EXPECT_TRUE(view().modeButton(Mode::light).get_active());
  EXPECT_EQ(themeManager->previewMode.get(), std::nullopt);
  EXPECT_EQ(view().defaultURLField().text(), "about:blank");
  EXPECT_FALSE(view().blankPageSwitch().isOn());
  EXPECT_TRUE(view().confirmQuitSwitch().isOn());
  EXPECT_FALSE(view().blankPageNote().get_visible());
  EXPECT_TRUE(view().accountKeyField().get_sensitive());
  screenshot("settings-light");
}

// Picking a mode other than the committed one only previews it and counts as unsaved; picking the
// committed mode again clears the preview and replaces the whole form, so any other draft is
// dropped.
TEST_F(SettingsWindowTest, ChoosingAModePreviewsItAndChoosingTheCommittedOneAgainStartsAfresh) {
  open();
  view().modeButton(Mode::dark).set_active(true);
  EXPECT_EQ(themeManager->previewMode.get(), Mode::dark);
  EXPECT_TRUE(view().footer().get_visible());
  screenshot("settings-dark-preview-footer");

  view().defaultURLField().entry().set_text("https://drafted.example/");
  auto* before = &view();
  view().modeButton(Mode::light).set_active(true);
  settle();
  EXPECT_EQ(themeManager->previewMode.get(), std::nullopt);
  EXPECT_NE(&view(), before);  // a fresh form: the URL draft is gone with the old one
  EXPECT_EQ(view().defaultURLField().text(), "about:blank");
  EXPECT_FALSE(view().footer().get_visible());
}

// Turning the switch on overwrites the typed address with about:blank, makes the field insensitive
// and dims it to about 0.55; turning it off leaves about:blank in place rather than bringing back
// the typed text.
TEST_F(SettingsWindowTest, BlankPageSwitchFillsDisablesAndDimsTheURLField) {
  open();
  view().defaultURLField().entry().set_text("https://start.example/");
  click(view().blankPageSwitch());
  EXPECT_TRUE(view().blankPageSwitch().isOn());
  EXPECT_EQ(view().defaultURLField().text(), "about:blank");
  EXPECT_FALSE(view().defaultURLField().get_sensitive());
  EXPECT_NEAR(view().defaultURLField().get_opacity(), 0.55, 0.01);
  EXPECT_TRUE(view().blankPageNote().get_visible());
  EXPECT_EQ(view().blankPageNote().get_text(),
            "Launcher will start with about:blank. You can still change the address on the launcher.");
  click(view().blankPageSwitch());
  EXPECT_EQ(view().defaultURLField().text(), "about:blank");
  EXPECT_TRUE(view().defaultURLField().get_sensitive());
  EXPECT_NEAR(view().defaultURLField().get_opacity(), 1.0, 0.01);

  // A switch turned on and back off leaves nothing to save.
  click(view().confirmQuitSwitch());
  EXPECT_TRUE(view().footer().get_visible());
  click(view().confirmQuitSwitch());
  EXPECT_FALSE(view().footer().get_visible());
}

// An address of only spaces is a change, so the footer shows, but it cannot be saved: Save is
// disabled, Return writes nothing, and Cancel brings back the stored value and hides the footer.
TEST_F(SettingsWindowTest, BlankURLBlocksSaveReturnDoesNothingAndCancelRestores) {
  open();
  view().defaultURLField().entry().set_text("   ");
  EXPECT_TRUE(view().footer().get_visible());
  EXPECT_TRUE(view().saveButton().isDisabled());
  pressReturnIn(view().defaultURLField().entry());  // Return in the field
  settle();
  EXPECT_FALSE(preferences.values.contains("DefaultStartURL"));
  EXPECT_TRUE(view().footer().get_visible());
  click(view().cancelButton());
  settle();
  EXPECT_EQ(view().defaultURLField().text(), "about:blank");
  EXPECT_FALSE(view().footer().get_visible());
}

// Return in a valid field commits the form as Save does; the footer hides because the form now
// matches what is stored.
TEST_F(SettingsWindowTest, ReturnInTheURLFieldSavesAndTheFooterHides) {
  open();
  view().defaultURLField().entry().set_text("https://start.example/");
  pressReturnIn(view().defaultURLField().entry());
  settle();
  EXPECT_EQ(preferences.values["DefaultStartURL"], "https://start.example/");
  EXPECT_FALSE(view().footer().get_visible());
}

// The key goes only to the secret store; the dump of the preferences is searched for it to prove
// it never lands there.
TEST_F(SettingsWindowTest, AccountKeyIsKeptOnSaveAndRefreshesThePremiumList) {
  open();
  view().accountKeyField().set_text("account-key-1");
  EXPECT_TRUE(view().footer().get_visible());
  screenshot("settings-account-key-footer");
  click(view().saveButton());
  settle();
  EXPECT_EQ(secrets.key, "account-key-1");
  EXPECT_EQ(premiumRefreshes, 1);
  EXPECT_FALSE(view().footer().get_visible());
  EXPECT_FALSE(preferences.values.dump().find("account-key-1") != std::string::npos);

  // Clearing the field removes the key.
  view().accountKeyField().set_text("");
  // No settle follows this click, so clearing the stored key and calling the refresh callback both
  // happen inside the click.
  click(view().saveButton());
  EXPECT_EQ(secrets.key, std::nullopt);
  EXPECT_EQ(premiumRefreshes, 2);
}

// A slow keyring: the window opens at once with an empty field, and fills it when the key arrives.
TEST_F(SettingsWindowTest, TheKeyShowsWhenTheKeyringAnswersAndASaveMeanwhileKeepsIt) {
  // With holdLookups the secret store keeps each lookup until answerHeldLookup is called, so the
  // form opens with the key still unknown.
  secrets.key = "stored-key";
  secrets.holdLookups = true;
  open();
  ASSERT_EQ(secrets.heldLookups.size(), 1u);
  EXPECT_EQ(view().accountKeyField().get_text(), "");
  EXPECT_TRUE(view().accountKeyField().get_sensitive());
  EXPECT_FALSE(view().footer().get_visible());

  // Another setting saved before the key arrived leaves the key alone.
  click(view().confirmQuitSwitch());
  click(view().saveButton());
  settle();
  // The switch starts on, so one click stores false; the key field was never touched, so the saved
  // form leaves the stored key alone and starts no premium refresh.
  EXPECT_EQ(preferences.values["ConfirmBeforeQuit"], false);
  EXPECT_EQ(secrets.key, "stored-key");
  EXPECT_EQ(premiumRefreshes, 0);

  // Saving rebuilt the form, which asked again: every form asking gets the answer.
  for (std::size_t i = 0; i < secrets.heldLookups.size(); ++i) secrets.answerHeldLookup(i);
  settle();
  // Filling the field from the keyring's answer is not an edit: the footer stays hidden.
  EXPECT_EQ(view().accountKeyField().get_text(), "stored-key");
  EXPECT_FALSE(view().footer().get_visible());
}

// The field stays usable until the keyring answers; only an answer saying no secret service is
// running turns it off and puts the reason in the status label.
TEST_F(SettingsWindowTest, WithoutASecretServiceTheKeyFieldTurnsOffAndSaysWhy) {
  secrets.available = false;
  secrets.holdLookups = true;
  open();
  EXPECT_TRUE(view().accountKeyField().get_sensitive()) << "on until the keyring answers";
  secrets.answerHeldLookup(0);
  EXPECT_FALSE(view().accountKeyField().get_sensitive());
  EXPECT_NE(view().accountKeyStatus().get_text().raw().find("not running"), std::string::npos);
}

TEST_F(SettingsWindowTest, DarkWindowWithItsFooter) {
  preferences.values["AppearanceMode"] = "dark";
  // Rebuilds the ThemeManager after the preference change; the commit makes dark the applied mode
  // before the window opens, so the window gets the tb-dark class.
  SetUp();
  themeManager->commitMode(Mode::dark);
  open();
  EXPECT_TRUE(window().has_css_class("tb-dark"));
  click(view().confirmQuitSwitch());
  screenshot("settings-dark-footer");
  // Cancelling discards the footer's change before TearDown closes the window.
  click(view().cancelButton());
}

// Right to left the settings form mirrors: a switch that is on shows its knob at its left end, one that is off at its
// right end. Screenshots in both appearances.
TEST_F(SettingsWindowTest, RightToLeftInLightAndDark) {
  // The scope object sets right-to-left for the whole loop; each appearance opens a fresh window,
  // and the reset and pump at the end of each pass let the next open() build a new one.
  const testing::TextDirectionInScope inScope(Gtk::TextDirection::RTL);
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    const std::string name(design::toString(mode));
    SCOPED_TRACE(name);
    themeManager->commitMode(mode);
    open();
    ASSERT_TRUE(view().confirmQuitSwitch().isOn());
    ASSERT_FALSE(view().blankPageSwitch().isOn());
    EXPECT_EQ(knobEnd(view().confirmQuitSwitch().toggle()), KnobEnd::left) << "on is the trailing end";
    EXPECT_EQ(knobEnd(view().blankPageSwitch().toggle()), KnobEnd::right) << "off is the leading end";
    screenshot("settings-rtl-" + name);
    presenter.reset();
    testing::pumpMainLoop();
  }
}

TEST_F(SettingsWindowTest, NeverSmallerThanItsMinimum) {
  open();
  // Asks for 100 by 100, below the minimum; the root view's allocated size must still reach both
  // minimum constants.
  window().set_default_size(100, 100);
  settle();
  auto* root = window().get_child();
  EXPECT_GE(root->get_width(), SettingsRootView::kMinimumWidth);
  EXPECT_GE(root->get_height(), SettingsRootView::kMinimumHeight);
}

// A second present() keeps the same window; closing it clears current() once the main loop has
// run, and the next present() builds a new visible one.
TEST_F(SettingsWindowTest, OneWindowASecondRequestRaisesItAndClosingDropsIt) {
  open();
  auto* first = presenter->current();
  presenter->present();
  EXPECT_EQ(presenter->current(), first);
  window().close();
  testing::pumpMainLoop();
  EXPECT_EQ(presenter->current(), nullptr);
  presenter->present();
  ASSERT_NE(presenter->current(), nullptr);
  EXPECT_TRUE(window().get_visible());
}

}  // namespace
}  // namespace tamberlyne::launcher::gtk
