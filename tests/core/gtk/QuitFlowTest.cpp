/*
 * Drives AppDelegate's quit flow with real GTK windows drawn by the software renderer. Each test
 * builds a delegate over an in-memory preference store whose termination callback only counts
 * calls. It opens TamberlyneWindowController windows that the delegate watches. Quitting is
 * started by closing the last window, by calling applicationShouldTerminate, or by
 * requestApplicationTerminate through an installed handler. Answers go through the visible
 * dialog's response, followed by pumping the main loop. skipQuitConfirmationOnce is shared state,
 * so the fixture clears it before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "core/ApplicationTermination.h"
#include "core/QuitConfirmation.h"
#include "core/gtk/AppDelegate.h"
#include "core/gtk/TamberlyneWindowController.h"

namespace core = tamberlyne::core;
namespace tt = tamberlyne::testing;

namespace {

class QuitFlowTest : public ::testing::Test {
 protected:
  // Clearing the shared skip flag in both places keeps a test that sets it from changing the next
  // one.
  QuitFlowTest() {
    tt::ensureGtkWithSoftwareRenderer();
    core::skipQuitConfirmationOnce() = false;
  }
  ~QuitFlowTest() override {
    core::skipQuitConfirmationOnce() = false;
    // Pumping here lets pending idle work run while the delegate and windows still exist, since
    // members are destroyed only after this body.
    tt::pumpMainLoop();
  }

  std::unique_ptr<core::gtk::TamberlyneWindowController> openWindow() {
    auto root = Gtk::make_managed<Gtk::Label>("content");
    auto controller = std::make_unique<core::gtk::TamberlyneWindowController>(*root, 500, 530, false, 18);
    // The delegate only sees closes of windows registered here; the two-window test relies on both
    // being registered.
    delegate.watchWindow(*controller->window());
    controller->window()->present();
    tt::pumpMainLoop();
    return controller;
  }

  // A failed ASSERT in this void helper returns only from the helper, not from the calling test.
  void answer(Gtk::ResponseType response) {
    ASSERT_NE(delegate.visibleConfirmation(), nullptr);
    delegate.visibleConfirmation()->response(response);
    tt::pumpMainLoop();
  }

  tt::MemoryKeyValueStore preferences;
  int terminations = 0;
  // Declared after preferences so that member initialisation order builds the store before the
  // delegate takes it.
  core::gtk::AppDelegate delegate{preferences, [this] { ++terminations; }};
};

TEST_F(QuitFlowTest, ClosingTheLastWindowAsksWhenConfirmationIsOnAndQuitsOnQuit) {
  auto controller = openWindow();
  // Closing asks rather than closes, so the window is still visible below.
  controller->window()->close();
  tt::pumpMainLoop();

  ASSERT_NE(delegate.visibleConfirmation(), nullptr);
  EXPECT_EQ(delegate.visibleConfirmation()->property_text().get_value(), "Quit Tamberlyne?");
  EXPECT_EQ(delegate.visibleConfirmation()->property_secondary_text().get_value(),
            "Are you sure you want to quit Tamberlyne?");
  EXPECT_TRUE(controller->window()->get_visible()) << "the window stays until the user answers";
  EXPECT_EQ(terminations, 0);

  answer(Gtk::ResponseType::OK);
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
}

TEST_F(QuitFlowTest, CancelKeepsTheWindowAndTheApplication) {
  auto controller = openWindow();
  controller->window()->close();
  tt::pumpMainLoop();
  answer(Gtk::ResponseType::CANCEL);

  EXPECT_EQ(terminations, 0);
  EXPECT_TRUE(controller->window()->get_visible());
}

TEST_F(QuitFlowTest, ConfirmationOffQuitsWithoutAsking) {
  preferences.setValue(false, "ConfirmBeforeQuit");
  auto controller = openWindow();
  controller->window()->close();
  tt::pumpMainLoop();

  EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
  EXPECT_EQ(terminations, 1);
}

TEST_F(QuitFlowTest, ConfirmationStoredAsTextStillAsks) {
  // The text "false" is not taken as the boolean off, so the question still appears.
  preferences.setValue("false", "ConfirmBeforeQuit");
  delegate.applicationShouldTerminate();
  tt::pumpMainLoop();
  EXPECT_NE(delegate.visibleConfirmation(), nullptr);
  answer(Gtk::ResponseType::CANCEL);
  EXPECT_EQ(terminations, 0);
}

TEST_F(QuitFlowTest, SkipOnceQuitsWithoutAskingAndIsThenCleared) {
  core::skipQuitConfirmationOnce() = true;
  // With the skip flag set, termination happens inside this call, before any pumping, and the flag
  // is spent.
  delegate.applicationShouldTerminate();
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(core::skipQuitConfirmationOnce());

  delegate.applicationShouldTerminate();  // the next request asks again
  tt::pumpMainLoop();
  EXPECT_NE(delegate.visibleConfirmation(), nullptr);
  answer(Gtk::ResponseType::CANCEL);
  EXPECT_EQ(terminations, 1);
}

// The forced-update overlay's Quit (the skip flag, then a quit request) while the question is open: the user has
// confirmed already, so it quits at once and the question goes; the flag is spent, so a later quit asks again.
TEST_F(QuitFlowTest, AQuitConfirmedElsewhereWhileTheQuestionIsOpenQuitsAtOnceAndALaterQuitAsks) {
  // The handler routes requestApplicationTerminate to the delegate, as the forced-update overlay's
  // Quit does.
  core::setApplicationTerminationHandler([this] { delegate.applicationShouldTerminate(); });
  auto controller = openWindow();
  controller->window()->close();
  tt::pumpMainLoop();
  ASSERT_NE(delegate.visibleConfirmation(), nullptr);

  delegate.applicationShouldTerminate();  // a second plain request brings the question forward
  tt::pumpMainLoop();
  EXPECT_NE(delegate.visibleConfirmation(), nullptr);
  EXPECT_EQ(terminations, 0);

  core::skipQuitConfirmationOnce() = true;
  // The request terminates at once and dismisses the open question.
  core::requestApplicationTerminate();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
  EXPECT_FALSE(core::skipQuitConfirmationOnce());
  // Pumping after the dismissal checks that no deferred answer from the closed question terminates
  // a second time.
  tt::pumpMainLoop();
  EXPECT_EQ(terminations, 1);

  core::requestApplicationTerminate();
  tt::pumpMainLoop();
  EXPECT_NE(delegate.visibleConfirmation(), nullptr) << "a later quit asks";
  answer(Gtk::ResponseType::CANCEL);
  EXPECT_EQ(terminations, 1);
  core::setApplicationTerminationHandler(nullptr);
}

// Answering "Quit" and, before the answer is carried out, a quit confirmed elsewhere: the application quits once.
TEST_F(QuitFlowTest, AnAnsweredQuestionOvertakenByAConfirmedQuitQuitsOnce) {
  delegate.applicationShouldTerminate();
  tt::pumpMainLoop();
  ASSERT_NE(delegate.visibleConfirmation(), nullptr);
  delegate.visibleConfirmation()->response(Gtk::ResponseType::OK);  // carried out on the next idle turn
  // The answered question's OK is still queued for the next idle turn, so the skip-flag quit
  // terminates first, and the queued answer must not count again.
  core::skipQuitConfirmationOnce() = true;
  delegate.applicationShouldTerminate();
  EXPECT_EQ(terminations, 1);
  tt::pumpMainLoop();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
}

TEST_F(QuitFlowTest, ClosingOneOfTwoWindowsDoesNotAsk) {
  auto first = openWindow();
  auto second = openWindow();
  first->window()->close();
  tt::pumpMainLoop();

  EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
  // The closed window is hidden, and since another is open nothing asks.
  EXPECT_FALSE(first->window()->get_visible());
  EXPECT_EQ(terminations, 0);
}

// GNOME's order: Cancel at the left, Quit at the right looking like the default action. Return answers Quit,
// Escape cancels. Screenshots of the question in both appearances.
TEST_F(QuitFlowTest, TheQuestionHasCancelLeftAndQuitRightAsTheDefault) {
  auto controller = openWindow();
  auto settings = Gtk::Settings::get_default();
  // The theme preference is saved so it can be restored at the end for later tests.
  const bool wasDark = settings->property_gtk_application_prefer_dark_theme().get_value();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    settings->property_gtk_application_prefer_dark_theme() = dark;
    delegate.applicationShouldTerminate();
    // The question is available as soon as the call returns; waitUntilDrawn waits for it to be
    // rendered before any geometry is read.
    auto* dialog = delegate.visibleConfirmation();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(tt::waitUntilDrawn(*dialog));
    auto* quit = dialog->get_widget_for_response(Gtk::ResponseType::OK);
    auto* cancel = dialog->get_widget_for_response(Gtk::ResponseType::CANCEL);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(quit)->get_label(), "Quit");
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(cancel)->get_label(), "Cancel");
    const auto quitBounds = tt::boundsIn(*quit, *dialog);
    const auto cancelBounds = tt::boundsIn(*cancel, *dialog);
    // Quit's left edge lies at or beyond Cancel's right edge.
    EXPECT_GE(quitBounds.get_x(), cancelBounds.get_x() + cancelBounds.get_width()) << "Quit stands right of Cancel";
    EXPECT_EQ(quitBounds.get_y(), cancelBounds.get_y()) << "in one row";
    EXPECT_TRUE(quit->has_css_class("suggested-action"));
    EXPECT_FALSE(cancel->has_css_class("suggested-action"));
    EXPECT_EQ(dialog->get_default_widget(), quit) << "Return activates Quit";

    // TB_SCREENSHOT_DIR is a compile-time definition, and its folder is created in case it does
    // not exist yet.
    std::filesystem::create_directories(TB_SCREENSHOT_DIR);
    const tt::WidgetImage image(*dialog);
    const std::string path = std::string(TB_SCREENSHOT_DIR) + "/quit-question-" + (dark ? "dark" : "light") + ".png";
    EXPECT_TRUE(image.savePng(path)) << path << ": " << image.failure();

    g_signal_emit_by_name(dialog->gobj(), "close");  // what Escape does
    tt::pumpMainLoop();
    EXPECT_EQ(delegate.visibleConfirmation(), nullptr);
    EXPECT_EQ(terminations, 0);
  }
  delegate.applicationShouldTerminate();
  ASSERT_NE(delegate.visibleConfirmation(), nullptr);
  ASSERT_TRUE(tt::waitUntilDrawn(*delegate.visibleConfirmation()));
  g_signal_emit_by_name(delegate.visibleConfirmation()->gobj(), "activate-default");  // what Return does
  // An activated button clicks once its press animation is over.
  EXPECT_TRUE(tt::pumpUntil([&] { return delegate.visibleConfirmation() == nullptr; }));
  EXPECT_EQ(terminations, 1);
  // The saved theme preference is restored for the tests that follow.
  settings->property_gtk_application_prefer_dark_theme() = wasDark;
}

}  // namespace
