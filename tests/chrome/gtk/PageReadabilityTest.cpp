// A page is readable in either palette, measured on the window's pixels with the real engine: its text against what
// the window shows behind it. Under the dark palette a page that paints no background of its own stands on the
// web's white canvas; the empty tab and the error page keep the window's background, as every page does under the
// light palette. Screenshots of each for review.
#include <algorithm>
#include <cmath>

#include "BrowserRootViewFixture.h"
#include "PageServer.h"
#include "design/WindowGradient.h"

namespace tamberlyne::chrome::gtk {
namespace {

using testing::Rgba8;

// Each page starts with a red square, the sign that the engine has drawn it, and then a line of large text in the
// page's own colours (none but for "own").
std::string pageWith(const std::string& head, const std::string& bodyStyle) {
  return "<!doctype html><html><head><title>page</title>" + head + "</head><body style=\"" + bodyStyle +
         "\"><div style=\"width:48px;height:48px;background:#dd0000\"></div>"
         "<p style=\"font-size:40px;margin:16px 0 0 0\">Plain words on a plain page</p></body></html>";
}

double luminance(const Rgba8& p) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

std::string describe(const Rgba8& p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// What stands behind a page's text.
enum class Behind { windowGradient, whiteCanvas, ownBackground, darkCanvas };

class PageReadabilityTest : public BrowserRootViewFixture {
 protected:
  // What the selected tab's page area shows: the text's contrast with the background beside it, and that background.
  struct Reading {
    double contrast = 0;
    Rgba8 background;
  };

  Gdk::Rectangle pageArea(const testing::WidgetImage& image) {
    GtkWidget* page = root().webViewContainer().hostedWidget(state().selectedTab()->id());
    return image.pixelsWithin(testing::boundsIn(*Glib::wrap(page), window()));
  }

  // The page's red square, drawn where the page begins (inside the body's 8 px margin).
  bool pageDrawn() {
    const testing::WidgetImage image(window());
    const auto area = pageArea(image);
    const Rgba8 square = image.pixel(area.get_x() + 32, area.get_y() + 32);
    return square.r > 200 && square.g < 40 && square.b < 40;
  }

  void load(const std::string& url) {
    state().selectedTab()->load(*browser::Url::parse(url));
    ASSERT_TRUE(testing::pumpUntil([&] { return pageDrawn(); }, 20000)) << url << " never drawn";
    testing::pumpFrames(window(), 2);
  }

  // The text line lies below the square; the background is read at its right end, clear of the words.
  Reading read(const std::string& screenshot = {}) {
    const testing::WidgetImage image(window());
    if (!screenshot.empty()) {
      EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/" + screenshot + ".png"));
    }
    const auto area = pageArea(image);
    const int top = area.get_y() + 8 + 48 + 16, bottom = top + 48;
    Reading reading;
    reading.background = image.pixel(area.get_x() + area.get_width() - 20, (top + bottom) / 2);
    const double behind = luminance(reading.background);
    double text = behind;
    for (int y = top; y < bottom; ++y)
      for (int x = area.get_x() + 8; x < area.get_x() + 700; ++x) {
        const double here = luminance(image.pixel(x, y));
        if (std::abs(here - behind) > std::abs(text - behind)) text = here;
      }
    reading.contrast = (std::max(text, behind) + 0.05) / (std::min(text, behind) + 0.05);
    return reading;
  }

  // The middle of the selected tab's area, far from any page's text: what stands there when no page does.
  Rgba8 areaBackground() {
    const testing::WidgetImage image(window());
    const auto area = pageArea(image);
    return image.pixel(area.get_x() + area.get_width() - 20, area.get_y() + area.get_height() - 20);
  }

  // Within the span of the palette's window gradient (each channel between its stops, give or take rounding).
  static bool onWindowGradient(const Rgba8& p, bool dark) {
    const auto& stops = design::windowBackgroundGradient(dark).stops;
    auto within = [&](int value, double design::Color::*channel) {
      double low = 1, high = 0;
      for (const auto& stop : stops) {
        low = std::min(low, stop.*channel);
        high = std::max(high, stop.*channel);
      }
      return value >= std::lround(low * 255) - 2 && value <= std::lround(high * 255) + 2;
    };
    return within(p.r, &design::Color::red) && within(p.g, &design::Color::green) &&
           within(p.b, &design::Color::blue);
  }

  static bool matches(const Rgba8& p, Behind behind, bool dark) {
    switch (behind) {
      case Behind::windowGradient:
        return onWindowGradient(p, dark);
      case Behind::whiteCanvas:
        return p.r >= 250 && p.g >= 250 && p.b >= 250;
      case Behind::ownBackground:  // #1d3557
        return std::abs(p.r - 0x1d) <= 2 && std::abs(p.g - 0x35) <= 2 && std::abs(p.b - 0x57) <= 2;
      case Behind::darkCanvas:  // the engine's own for a page that takes the dark scheme, or the window's
        return luminance(p) < 0.05;
    }
    return false;
  }

  PageServer pages{{
      {"/plain", pageWith("", "")},
      {"/own", pageWith("", "background:#1d3557;color:#f1faee")},
      {"/scheme", pageWith("<meta name=\"color-scheme\" content=\"light dark\">", "")},
  }};
};

TEST_F(PageReadabilityTest, EveryPageIsReadableInEitherPaletteAndOnlyAPageWithoutBackgroundGetsTheWhiteCanvas) {
  struct Case {
    design::AppearanceMode mode;
    const char* path;
    Behind behind;
  };
  const Case cases[] = {
      {design::AppearanceMode::dark, "/plain", Behind::whiteCanvas},
      {design::AppearanceMode::dark, "/own", Behind::ownBackground},
      {design::AppearanceMode::dark, "/scheme", Behind::darkCanvas},
      {design::AppearanceMode::light, "/plain", Behind::windowGradient},
      {design::AppearanceMode::light, "/own", Behind::ownBackground},
      {design::AppearanceMode::light, "/scheme", Behind::windowGradient},
  };
  for (const auto& c : cases) {
    const bool dark = c.mode == design::AppearanceMode::dark;
    SCOPED_TRACE(std::string(toString(c.mode)) + " " + c.path);
    themeManager.commitMode(c.mode);
    open(1);
    load(pages.url(c.path));
    const auto reading = read(std::string("page-") + (c.path + 1) + "-" + std::string(toString(c.mode)));
    EXPECT_GE(reading.contrast, 4.5) << "the text against " << describe(reading.background);
    EXPECT_TRUE(matches(reading.background, c.behind, dark)) << describe(reading.background);
    close();
  }
}

// Also a page that takes the dark colour scheme: it must keep the engine's dark canvas, never white words on white.
TEST_F(PageReadabilityTest, ThePageFollowsThePaletteAsItChanges) {
  const std::pair<const char*, Behind> pagesInDark[] = {{"/plain", Behind::whiteCanvas},
                                                        {"/scheme", Behind::darkCanvas}};
  for (const auto& [path, inDark] : pagesInDark) {
    SCOPED_TRACE(path);
    themeManager.commitMode(design::AppearanceMode::light);
    open(1);
    load(pages.url(path));
    EXPECT_TRUE(onWindowGradient(read().background, false)) << describe(read().background);
    for (const auto mode : {design::AppearanceMode::dark, design::AppearanceMode::light}) {
      const bool dark = mode == design::AppearanceMode::dark;
      SCOPED_TRACE(toString(mode));
      themeManager.commitMode(mode);
      const Behind behind = dark ? inDark : Behind::windowGradient;
      // Bounded: the engine draws the change on a later frame.
      testing::pumpUntil([&] { return matches(read().background, behind, dark); }, 5000);
      const auto reading = read();
      EXPECT_TRUE(matches(reading.background, behind, dark)) << describe(reading.background);
      EXPECT_GE(reading.contrast, 4.5);
    }
    close();
  }
}

// A settings preview shows its palette on the browser window, and the engine's preference for pages goes with it: a
// page that takes either colour scheme is drawn in the previewed one, readable on the canvas the preview gives it,
// and in the saved one again when the preview ends.
TEST_F(PageReadabilityTest, APageThatTakesEitherSchemeFollowsTheSettingsPreviewAndReturnsWithIt) {
  using design::AppearanceMode;
  const std::pair<AppearanceMode, AppearanceMode> savedAndPreviewed[] = {{AppearanceMode::dark, AppearanceMode::light},
                                                                         {AppearanceMode::light, AppearanceMode::dark}};
  for (const auto& [saved, previewed] : savedAndPreviewed) {
    SCOPED_TRACE(std::string(toString(previewed)) + " over " + std::string(toString(saved)));
    themeManager.commitMode(saved);
    open(1);
    load(pages.url("/scheme"));
    const auto expectShownIn = [&](AppearanceMode mode, const std::string& screenshot) {
      SCOPED_TRACE(std::string("shown in ") + std::string(toString(mode)));
      const bool dark = mode == AppearanceMode::dark;
      const Behind behind = dark ? Behind::darkCanvas : Behind::windowGradient;
      // Bounded: the engine draws the change on a later frame.
      testing::pumpUntil(
          [&] {
            const auto reading = read();
            return matches(reading.background, behind, dark) && reading.contrast >= 4.5;
          },
          5000);
      const auto reading = read(screenshot);
      EXPECT_TRUE(matches(reading.background, behind, dark)) << describe(reading.background);
      EXPECT_GE(reading.contrast, 4.5) << "the text against " << describe(reading.background);
    };
    expectShownIn(saved, {});
    themeManager.previewMode.set(previewed);  // as the settings window does
    expectShownIn(previewed, "page-scheme-preview-" + std::string(toString(previewed)) + "-over-" +
                                 std::string(toString(saved)));
    themeManager.cancelPreview();
    expectShownIn(saved, {});
    close();
  }
}

TEST_F(PageReadabilityTest, TheEmptyTabAndTheErrorPageKeepTheWindowsBackgroundInTheDarkPalette) {
  themeManager.commitMode(design::AppearanceMode::dark);
  open(1);
  testing::pumpFrames(window(), 4);
  EXPECT_TRUE(onWindowGradient(areaBackground(), true)) << "empty tab: " << describe(areaBackground());

  load(pages.url("/plain"));
  auto& pageTab = *state().selectedTab();
  state().addTab();  // an empty tab, selected at once
  ASSERT_NE(state().selectedTab(), &pageTab);
  testing::pumpFrames(window(), 4);
  EXPECT_TRUE(onWindowGradient(areaBackground(), true)) << "new tab: " << describe(areaBackground());
  {
    const testing::WidgetImage image(window());
    EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/page-empty-tab-dark.png"));
  }

  state().selectedTabID.set(pageTab.id());
  testing::pumpUntil([&] { return pageDrawn(); }, 5000);
  EXPECT_TRUE(matches(read().background, Behind::whiteCanvas, true)) << "the page's tab again";

  const testing::RefusingPort refusing;
  pageTab.load(*browser::Url::parse("http://127.0.0.1:" + std::to_string(refusing.port()) + "/"));
  ASSERT_TRUE(testing::pumpUntil([&] { return pageTab.navigationFailure.get().has_value(); }, 30000));
  testing::pumpFrames(window(), 15);  // past the fade
  ASSERT_TRUE(root().showsErrorPage());
  EXPECT_TRUE(onWindowGradient(areaBackground(), true)) << "error page: " << describe(areaBackground());
  const testing::WidgetImage image(window());
  EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/page-error-over-page-dark.png"));
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
