// Where windows go: centred in the desktop's work area, fitted windows no taller than it, content cut to the
// corners. These tests publish the work area on the X server's root window, which every window on that server
// reads: they run alone.
#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "PublishedWorkArea.h"
#include "WidgetImage.h"
#include "core/gtk/ScreenPlacement.h"
#include "core/gtk/TamberlyneWindowController.h"

namespace core = tamberlyne::core;
namespace tt = tamberlyne::testing;

namespace {

// The tests' X server is 1920 x 1080 and has no window manager: the tests publish the work area themselves.
constexpr GdkRectangle kScreen{0, 0, 1920, 1080};

class WindowPlacementTest : public ::testing::Test {
 protected:
  WindowPlacementTest() { tt::startedTestApplication(); }
  ~WindowPlacementTest() override {
    tt::publishWorkArea(std::nullopt);
    controller.reset();
    tt::pumpMainLoop();
  }

  // A fixed window (as the launcher's) with a coloured root widget, shown and drawn.
  core::gtk::TamberlyneWindowController& showFixedWindow(int width, int height) {
    auto* root = Gtk::make_managed<Gtk::Box>();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("box { background-color: rgb(200, 30, 30); }");
    root->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    controller = std::make_unique<core::gtk::TamberlyneWindowController>(*root, width, height, false, 18);
    controller->show();
    EXPECT_TRUE(tt::pumpUntil([&] { return controller->window()->get_mapped(); }));
    tt::pumpFrames(*controller->window(), 3);
    return *controller;
  }

  std::unique_ptr<core::gtk::TamberlyneWindowController> controller;
};

TEST_F(WindowPlacementTest, AFittedWindowIsNoTallerThanTheWorkArea) {
  const struct {
    const char* name;
    std::optional<GdkRectangle> published;
    int workAreaHeight;
  } cases[] = {
      {"published by the desktop", GdkRectangle{0, 32, 1920, 1000}, 1000},
      {"published larger than the monitor", GdkRectangle{0, 0, 3840, 2160}, 1080},
      {"not published: the monitor less a margin", std::nullopt, 1080 - 2 * core::gtk::kWorkAreaFallbackMargin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tt::publishWorkArea(c.published);
    auto& wc = showFixedWindow(500, 530);
    wc.fitContentHeight(5000);
    int width = 0, height = 0;
    wc.window()->get_default_size(width, height);
    EXPECT_EQ(height, c.workAreaHeight);
    EXPECT_EQ(width, 500) << "the width stays";
    wc.fitContentHeight(600);
    wc.window()->get_default_size(width, height);
    EXPECT_GT(height, 600) << "a content height that fits is taken, title bar on top";
    EXPECT_LT(height, c.workAreaHeight);
  }
}

// The root widget is clipped to the window's corners: the bottom ones below the title bar, all four without it.
TEST_F(WindowPlacementTest, TheContentIsCutToTheCornerRadius) {
  auto& wc = showFixedWindow(500, 530);
  auto* content = wc.window()->get_child();
  ASSERT_NE(content, nullptr);
  for (bool chromeless : {false, true}) {
    SCOPED_TRACE(chromeless ? "chromeless" : "with title bar");
    wc.setChromeless(chromeless);
    tt::pumpFrames(*wc.window());
    const tt::WidgetImage image(*content);
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 100);
    EXPECT_EQ(image.pixel(1, h - 2).a, 0) << "bottom left";
    EXPECT_EQ(image.pixel(w - 2, h - 2).a, 0) << "bottom right";
    EXPECT_EQ(image.pixel(1, 1).a, chromeless ? 0 : 255) << "top left";
    EXPECT_EQ(image.pixel(w - 2, 1).a, chromeless ? 0 : 255) << "top right";
    EXPECT_EQ(image.pixel(18, h - 18).a, 255) << "inside the curve";
    EXPECT_EQ(image.pixel(w / 2, h - 1).r, 200) << "the edge between the corners";
  }
}

}  // namespace
