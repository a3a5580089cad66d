// How a tab pill is drawn, read from its pixels on real GTK: the selected pill's glow in both palettes, and its
// selection bar and placeholder icon running from its leading side both ways.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ChromeGtkFixture.h"
#include "chrome/gtk/BrowserTabPillView.h"

namespace tamberlyne::chrome::gtk {
namespace {

using design::ColorScheme;

// How far a pixel is from another, summed over the channels.
int distance(const testing::Rgba8& a, const testing::Rgba8& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
}

class TabPillDrawingTest : public ChromeGtkFixture {};

TEST_F(TabPillDrawingTest, TheSelectedPillsGlowIsBlurredFromItsEdgeInward) {
  setAnimations(false);
  auto state = makeState();
  state->addTab(browser::Url::parse("about:blank"));
  state->tabs.get().front()->title.set("Tab");
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
    auto* pill = Gtk::make_managed<BrowserTabPillView>(
        state->tabs.get().front(), [this, scheme]() -> const design::AppTheme& { return theme(scheme); }, [] {},
        [] {});
    pill->setWidth(240);
    pill->setSelected(true);
    pill->set_halign(Gtk::Align::CENTER);
    pill->set_valign(Gtk::Align::CENTER);
    show(*pill, scheme);
    const testing::WidgetImage image(*pill);
    ASSERT_EQ(image.width(), 240) << image.failure();
    // Across the middle of the pill, between its leading or trailing edge and the content 12 points in, the pill
    // is its flat background plus the glow (the diagonal gradient is at its strong ends there). The outermost
    // pixel carries the outline too, so the glow is read from the next one in: it is there at once and fades
    // over the following pixels to nothing before the content. A sharp line stops dead after one or two pixels.
    const int y = image.height() / 2;
    for (const bool leading : {true, false}) {
      SCOPED_TRACE(leading ? "leading edge" : "trailing edge");
      const auto inward = [&](int i) { return image.pixel(leading ? i : image.width() - 1 - i, y); };
      const auto background = inward(10);
      std::vector<int> glow;  // from the second pixel in, onward
      for (int i = 1; i <= 9; ++i) glow.push_back(distance(inward(i), background));
      SCOPED_TRACE(::testing::PrintToString(glow));
      EXPECT_GT(glow[0], 0) << "the glow shows next to the edge";
      EXPECT_TRUE(std::is_sorted(glow.rbegin(), glow.rend())) << "it only weakens inward";
      EXPECT_GT(glow[2], 0) << "three pixels in it still shows: blurred, not a sharp line";
      EXPECT_GT(glow[3], 0);
      EXPECT_GT(glow[0], glow[4]) << "it fades";
      EXPECT_EQ(glow[8], 0) << "and is gone before the content";
    }
    window->unset_child();
  }
}

// The selection bar runs from the accent at 0.8 at the pill's leading end to 0.6 at its trailing end, and the
// placeholder icon's gradient from its top-leading corner: right to left the strong ends are at the right.
TEST_F(TabPillDrawingTest, TheSelectionBarAndThePlaceholderRunFromTheLeadingSideBothWays) {
  setAnimations(false);
  auto state = makeState();
  state->addTab(browser::Url::parse("about:blank"));
  state->tabs.get().front()->title.set("Tab");
  const auto& accent = theme(ColorScheme::light).accent();
  const auto channel = [](double c) { return static_cast<int>(c * 255 + 0.5); };
  const testing::Rgba8 opaqueAccent{channel(accent.red), channel(accent.green), channel(accent.blue), 255};
  for (const auto direction : {Gtk::TextDirection::LTR, Gtk::TextDirection::RTL}) {
    const bool rtl = direction == Gtk::TextDirection::RTL;
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const testing::TextDirectionInScope inScope(direction);
    auto* pill = Gtk::make_managed<BrowserTabPillView>(
        state->tabs.get().front(), [this]() -> const design::AppTheme& { return theme(ColorScheme::light); }, [] {},
        [] {});
    pill->setWidth(240);
    pill->setSelected(true);
    pill->set_halign(Gtk::Align::CENTER);
    pill->set_valign(Gtk::Align::CENTER);
    show(*pill, ColorScheme::light);
    const testing::WidgetImage image(*pill);
    ASSERT_EQ(image.width(), 240) << image.failure();
    // In the bar, clear of the rounded corners.
    const int y = image.height() - 2;
    const auto leading = image.pixel(rtl ? image.width() - 1 - 20 : 20, y);
    const auto trailing = image.pixel(rtl ? 20 : image.width() - 1 - 20, y);
    EXPECT_LT(distance(leading, opaqueAccent), distance(trailing, opaqueAccent))
        << "leading " << ::testing::PrintToString(std::vector<int>{leading.r, leading.g, leading.b}) << ", trailing "
        << ::testing::PrintToString(std::vector<int>{trailing.r, trailing.g, trailing.b});

    // The placeholder icon, 12 points in from the leading edge, runs from strokeControl 0.5 at its top-leading
    // corner to 0.3 at its bottom-trailing one (over the light pill: darker to lighter). Read 2 points in from
    // those corners, inside its rounded outline.
    ASSERT_EQ(pill->iconKind(), BrowserTabPillView::IconKind::placeholder);
    const int iconLeft = rtl ? image.width() - 12 - 16 : 12, iconTop = (image.height() - 16) / 2;
    const auto at = [&](int fromLeading, int fromTop) {
      return image.pixel(iconLeft + (rtl ? 15 - fromLeading : fromLeading), iconTop + fromTop);
    };
    const auto topLeading = at(2, 2), bottomTrailing = at(13, 13);
    EXPECT_LT(topLeading.r + topLeading.g + topLeading.b + 2, bottomTrailing.r + bottomTrailing.g + bottomTrailing.b)
        << "top leading " << ::testing::PrintToString(std::vector<int>{topLeading.r, topLeading.g, topLeading.b})
        << ", bottom trailing "
        << ::testing::PrintToString(std::vector<int>{bottomTrailing.r, bottomTrailing.g, bottomTrailing.b});
    window->unset_child();
  }
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
