// The error page on real widgets: the text block is 520 wide at most and narrows with the window, the headline is a
// heading for assistive technologies, and "Try Again" reads "Loading…" and does nothing while the tab reloads.
#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "WidgetImage.h"
#include "browser/gtk/NavigationErrorView.h"

namespace tamberlyne::browser::gtk {
namespace {

namespace tt = tamberlyne::testing;

// Set on every view the fixture shows, so each test measures the same texts.
NavigationErrorPresentation longPresentation() {
  return {"network.slash", "The network connection was lost",
          "The connection to a-rather-long-host-name.subdomain.example.org was interrupted while the page was loading.",
          "You're browsing through a proxy. If this keeps happening, try Burn IP and Reload.", "NSURLErrorDomain -1005"};
}

// A test's windows stay in the fixture until it ends; then they are destroyed and the main loop
// pumped, so their teardown finishes before the next test starts.
class NavigationErrorViewTest : public ::testing::Test {
 protected:
  NavigationErrorViewTest() { tt::ensureGtkWithSoftwareRenderer(); }
  ~NavigationErrorViewTest() override {
    for (auto& w : windows) w->destroy();
    tt::pumpMainLoop();
  }

  // The view is managed by the window through set_child, so the returned reference is usable until
  // the fixture destroys that window. Waiting for mapping and then for frames gives the widgets
  // their allocated sizes before a test reads them.
  NavigationErrorView& showInWindow(int width, int height) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    auto* view = Gtk::make_managed<NavigationErrorView>([this] { ++retries; });
    view->setPresentation(longPresentation());
    window->set_child(*view);
    window->present();
    EXPECT_TRUE(tt::pumpUntil([&] { return view->get_mapped(); }));
    tt::pumpFrames(*window);
    windows.push_back(std::move(window));
    return *view;
  }

  // Counts calls of the view's retry callback.
  int retries = 0;
  std::vector<std::unique_ptr<Gtk::Window>> windows;
};

TEST_F(NavigationErrorViewTest, TheTextBlockIsAtMost520WideAndNarrowsWithTheWindow) {
  const struct {
    int windowWidth;
    int textWidth;  // the window's width less the block's padding of 28 on each side, at most 520
  } cases[] = {{1200, 520}, {576, 520}, {400, 344}, {300, 244}};
  // At 576 the text width is exactly 520 plus the 56 of padding, the last width still at the cap;
  // below it, 400 gives 344.
  for (const auto& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowWidth));
    auto& view = showInWindow(c.windowWidth, 700);
    EXPECT_EQ(windows.back()->get_width(), c.windowWidth) << "the page does not hold the window wider";
    // The title's parent is taken as the text block being measured.
    auto* texts = view.title().get_parent();
    EXPECT_EQ(texts->get_width(), c.textWidth);
    EXPECT_EQ(view.message().get_width(), c.textWidth) << "the texts fill the block and wrap there";
    EXPECT_LE(tt::boundsIn(view.message(), view).get_x() + c.textWidth, c.windowWidth);
  }
}

TEST_F(NavigationErrorViewTest, TheTitleIsAHeading) {
  auto& view = showInWindow(800, 600);
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view.title().gobj())), GTK_ACCESSIBLE_ROLE_HEADING);
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view.message().gobj())), GTK_ACCESSIBLE_ROLE_LABEL);
}

TEST_F(NavigationErrorViewTest, WhileRetryingTheButtonReadsLoadingAndDoesNothing) {
  auto& view = showInWindow(800, 600);
  auto& button = view.retryButton();
  const struct {
    bool retrying;
    const char* title;
    int retriesAfterClick;
  } steps[] = {{false, "Try Again", 1}, {true, "Loading…", 1}, {true, "Loading…", 1}, {false, "Try Again", 2}};
  // Emitting clicked directly does not pass through the button's insensitive state. So the
  // unchanged count while retrying shows the view ignoring the click, and once retrying ends a
  // click counts again (2).
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    view.setRetrying(step.retrying);
    EXPECT_EQ(button.title(), step.title);
    EXPECT_EQ(button.is_sensitive(), !step.retrying);
    g_signal_emit_by_name(button.gobj(), "clicked");
    EXPECT_EQ(retries, step.retriesAfterClick);
  }
}

}  // namespace
}  // namespace tamberlyne::browser::gtk
