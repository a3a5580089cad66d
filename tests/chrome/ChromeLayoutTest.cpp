// The chrome's layout decisions without a display: pill widths, when a pill shows its close button and title, and
// how a pill looks in each selection and hover state.
#include <gtest/gtest.h>

#include <cmath>

#include "chrome/TabPillLook.h"
#include "chrome/TabStripLayout.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"

namespace tamberlyne::chrome {
namespace {

// 1000 across 5 tabs gives 195.2: 976 points are shared, so 24 go to the gaps. Results are held
// between 120 and 240. Zero tabs, or a wide strip (1200 across 2), give 240. Thirty tabs, a strip
// of 24 or 100 points, a negative width or NaN all give 120.
TEST(TabStripLayoutTest, TabWidthSharesTheStripBetweenTheClamps) {
  struct Case {
    double stripWidth;
    std::size_t tabs;
    double width;
  };
  for (const auto& c : {Case{1000, 0, 240}, Case{1000, 1, 240}, Case{100, 1, 120}, Case{1000, 5, 195.2},
                        Case{1200, 2, 240}, Case{1000, 30, 120}, Case{-50, 3, 120}, Case{NAN, 2, 120},
                        Case{24, 1, 120}}) {
    SCOPED_TRACE(std::to_string(c.stripWidth) + " / " + std::to_string(c.tabs));
    // EXPECT_DOUBLE_EQ allows a few ulps, since 976 / 5 is not exact in binary.
    EXPECT_DOUBLE_EQ(TabStripLayout::tabWidth(c.stripWidth, c.tabs), c.width);
  }
}

// When not allowed, the button never shows. From width 120 up it shows for a selected or a hovered
// pill. At 119 it shows only when the pill is both selected and hovered. A pill that is neither
// never shows it, even at 200.
TEST(TabPillLayoutTest, CloseButtonAndTitleByWidthSelectionAndHover) {
  struct Case {
    bool allowed;
    double width;
    bool selected;
    bool hovered;
    bool shows;
  };
  const std::vector<Case> cases{
      {true, 200, true, false, true},   {true, 200, false, true, true},  {true, 200, false, false, false},
      {true, 120, true, false, true},   {true, 119, true, false, false}, {true, 119, false, true, false},
      {true, 119, true, true, true},    {false, 200, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.selected ? " selected" : "") + (c.hovered ? " hovered" : ""));
    EXPECT_EQ(TabPillLayout::showsCloseButton(c.allowed, c.width, c.selected, c.hovered), c.shows);
  }
  // The title appears from width 140 up.
  EXPECT_FALSE(TabPillLayout::showsTitle(139));
  EXPECT_TRUE(TabPillLayout::showsTitle(140));
}

TEST(TabPillLookTest, LooksFollowSelectionAndHover) {
  const design::TamberlyneLightTheme light;
  const design::TamberlyneDarkTheme dark;
  // Each theme is cast to the common base so the initializer list has one element type.
  for (const design::AppTheme* theme : {static_cast<const design::AppTheme*>(&light),
                                        static_cast<const design::AppTheme*>(&dark)}) {
    // make takes the theme, then whether the pill is selected, then whether it is hovered.
    const auto selectedHovered = TabPillLook::make(*theme, true, true);
    const auto selected = TabPillLook::make(*theme, true, false);
    const auto hovered = TabPillLook::make(*theme, false, true);
    const auto rest = TabPillLook::make(*theme, false, false);

    // Title opacity falls from selected 0.95 to hovered 0.8 to rest 0.65.
    EXPECT_EQ(selected.title, theme->textPrimary().withOpacity(0.95));
    EXPECT_EQ(hovered.title, theme->textPrimary().withOpacity(0.8));
    EXPECT_EQ(rest.title, theme->textPrimary().withOpacity(0.65));
    // Only the selected pill uses the control surface; the others use the card surface at 0.85 or
    // 0.55.
    EXPECT_EQ(selected.background, theme->surfaceControl());
    EXPECT_EQ(hovered.background, theme->surfaceCard().withOpacity(0.85));
    EXPECT_EQ(rest.background, theme->surfaceCard().withOpacity(0.55));
    EXPECT_FALSE(rest.sheenTop.has_value());
    EXPECT_EQ(selected.borderMiddle, theme->accent().withOpacity(0.3));
    // Selected borders are 1.5 wide against 0.5 at rest.
    EXPECT_EQ(selected.borderWidth, 1.5);
    EXPECT_EQ(hovered.borderStart, theme->strokeControl().withOpacity(0.35));
    EXPECT_EQ(rest.borderStart, theme->strokeControl().withOpacity(0.25));
    EXPECT_EQ(rest.borderWidth, 0.5);
    EXPECT_TRUE(selected.drawsGlowAndSelectionBar);
    EXPECT_FALSE(hovered.drawsGlowAndSelectionBar);
    EXPECT_EQ(selected.shadow, theme->accent().withOpacity(0.12));
    EXPECT_EQ(hovered.shadowBlur, 4);
    EXPECT_EQ(rest.shadow, design::Color::black().withOpacity(0.04));
    // A hovered selected pill is not enlarged, but its close button is.
    EXPECT_EQ(selectedHovered.bodyScale, 1);
    EXPECT_EQ(hovered.bodyScale, 1.02);
    EXPECT_EQ(selectedHovered.closeScale, 1.1);
    EXPECT_EQ(selectedHovered.closeBackground, theme->accent().withOpacity(0.15));
    EXPECT_EQ(selected.closeBackground, design::Color::clear());
    EXPECT_EQ(selectedHovered.closeSymbol, theme->textPrimary().withOpacity(0.9));
    EXPECT_EQ(rest.closeSymbol, theme->textPrimary().withOpacity(0.6));
    // Selected pills draw above hovered ones, and hovered ones above the rest.
    EXPECT_EQ(selected.zIndex, 2);
    EXPECT_EQ(hovered.zIndex, 1);
    EXPECT_EQ(rest.spinnerScale, 0.9);
    EXPECT_EQ(hovered.iconScale, 1.05);
  }
}

}  // namespace
}  // namespace tamberlyne::chrome
