/*
 * Checks the design layer's pure style functions against fixed expectations: button looks per
 * kind, palette and state, button shapes, text field styles under both palettes, the pill toggle,
 * the icon tile and the window gradient stops. Expected colours are written as theme tokens
 * wherever a style takes its colour from a token, so a palette change does not break these tests,
 * while a change to how a style picks or dims a token does. Most tests walk a local table of cases
 * and tag each check with the row's name or enum text, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "design/IconTileLook.h"
#include "design/PillToggleLook.h"
#include "design/TamberlyneButtonStyle.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/TextTypography.h"
#include "design/ThemeTextFieldStyleProvider.h"
#include "design/WindowGradient.h"

namespace tamberlyne::design {
namespace {

using ButtonType = TamberlyneButtonStyle::ButtonType;
using Look = TamberlyneButtonStyle::Look;

// Namespace-scope constants are built once, before any test runs. The case tables store pointers
// to these themes, and namespace scope keeps the pointed-to objects alive for every row.
const TamberlyneLightTheme kLight;
const TamberlyneDarkTheme kDark;
const TextTypography kTypography;
// Color::fromHex returns an optional. This literal is six valid hex digits, so the optional is
// engaged and the dereference yields a colour.
const Color kBlue = *Color::fromHex("0088FF");

// Rows mix the light and dark themes on purpose. The primary rows expect kBlue and white under
// both themes, so the primary colours are not taken from the palette. Pressing multiplies the
// primary fill and title by 0.85. Disabled adds an overall opacity of 0.6 on top of the pressed
// look rather than replacing it. A pressed secondary dims only its fill. A disabled secondary dims
// the fill to 0.6, the title to 0.5 and the border to 0.4. The destructive kind keeps its fill and
// border fully transparent.
TEST(ButtonStyleTest, EachKindLooksRightInEachState) {
  struct Case {
    const char* name;
    ButtonType type;
    const AppTheme* theme;
    bool disabled, pressed;
    Look expected;
  };
  const Color white = Color::white();
  const Case cases[] = {
      {"primary", ButtonType::primaryLarge, &kLight, false, false, {kBlue, white, Color::clear(), 1}},
      {"primary pressed", ButtonType::primaryLarge, &kLight, false, true,
       {kBlue.withOpacity(0.85), white.withOpacity(0.85), Color::clear(), 1}},
      {"primary disabled and pressed", ButtonType::primaryLarge, &kDark, true, true,
       {kBlue.withOpacity(0.85), white.withOpacity(0.85), Color::clear(), 0.6}},
      {"secondary", ButtonType::secondaryLarge, &kLight, false, false,
       {kLight.surfaceControl(), kLight.textPrimary(), kLight.strokeControl(), 1}},
      {"secondary pressed keeps title and border", ButtonType::secondaryLarge, &kDark, false, true,
       {kDark.surfaceControl().withOpacity(0.85), kDark.textPrimary(), kDark.strokeControl(), 1}},
      {"secondary disabled", ButtonType::secondaryLarge, &kLight, true, false,
       {kLight.surfaceControl().withOpacity(0.6), kLight.textPrimary().withOpacity(0.5),
        kLight.strokeControl().withOpacity(0.4), 0.6}},
      {"destructive", ButtonType::destructivePrimaryLarge, &kLight, false, false,
       {kLight.surfaceControl().withOpacity(0), kLight.danger(), kLight.strokeControl().withOpacity(0), 1}},
      {"destructive disabled", ButtonType::destructivePrimaryLarge, &kDark, true, false,
       {kDark.surfaceControl().withOpacity(0), kDark.danger().withOpacity(0.5), kDark.strokeControl().withOpacity(0),
        0.6}},
  };
  for (const auto& c : cases) {
    // resolvedStyle sees only the kind, the theme and the typography. The disabled and pressed
    // state is applied afterwards by look(), so one resolved value serves every state of a kind.
    const auto values = TamberlyneButtonStyle::resolvedStyle(c.type, *c.theme, kTypography);
    EXPECT_EQ(TamberlyneButtonStyle::look(values, c.disabled, c.pressed), c.expected) << c.name;
    // Every kind shares the same font token and zero content insets.
    EXPECT_EQ(values.font, type::Button1) << c.name;
    EXPECT_EQ(values.contentInsets, 0) << c.name;
  }
}

// Primary and secondary buttons are capsules, and only the secondary has a 1-point border. The
// destructive kind is square-cornered with no border.
TEST(ButtonStyleTest, ShapesAndBorders) {
  struct Case {
    ButtonType type;
    CornerRadius corners;
    double borderWidth;
  };
  const Case cases[] = {{ButtonType::primaryLarge, CornerRadius::capsule(), 0},
                        {ButtonType::secondaryLarge, CornerRadius::capsule(), 1},
                        {ButtonType::destructivePrimaryLarge, CornerRadius::fixed(0), 0}};
  for (const auto& c : cases) {
    const auto values = TamberlyneButtonStyle::resolvedStyle(c.type, kLight, kTypography);
    EXPECT_EQ(values.cornerRadius, c.corners) << toString(c.type);
    EXPECT_EQ(values.borderWidth, c.borderWidth) << toString(c.type);
  }
  // A capsule's radius is half the height it is given: 34 gives 17. A fixed radius ignores the
  // height: fixed(14) stays 14 at a height of 42.
  EXPECT_EQ(CornerRadius::capsule().radiusFor(34), 17);
  EXPECT_EQ(CornerRadius::fixed(14).radiusFor(42), 14);
}

// The two field kinds share fill, text, placeholder, font, border width and insets. They differ
// only in height, corners and border colours. The launcher field uses the full stroke and turns to
// the accent at 0.35 on focus. The browser field uses the stroke at 0.65, 0.55 when disabled and
// 0.9 on focus.
TEST(TextFieldStyleTest, KindsUnderBothPalettes) {
  const ThemeTextFieldStyleProvider provider;
  // Both pointers are cast to the common base so that the braced list deduces a single element
  // type.
  for (const AppTheme* theme : {static_cast<const AppTheme*>(&kLight), static_cast<const AppTheme*>(&kDark)}) {
    const Color stroke = theme->strokeControl();
    const auto launcher = provider.style(TamberlyneTextFieldType::launcherAddress, kTypography, *theme);
    const auto browser = provider.style(TamberlyneTextFieldType::browserAddress, kTypography, *theme);
    EXPECT_EQ(launcher.height, 42);
    EXPECT_EQ(browser.height, 34);
    EXPECT_EQ(launcher.cornerRadius, CornerRadius::fixed(14));
    EXPECT_EQ(browser.cornerRadius, CornerRadius::capsule());
    EXPECT_EQ(launcher.borderColor, stroke);
    EXPECT_EQ(launcher.borderDisabledColor, stroke.withOpacity(0.6));
    EXPECT_EQ(launcher.borderHighlightedColor, theme->accent().withOpacity(0.35));
    EXPECT_EQ(browser.borderColor, stroke.withOpacity(0.65));
    EXPECT_EQ(browser.borderDisabledColor, stroke.withOpacity(0.55));
    EXPECT_EQ(browser.borderHighlightedColor, stroke.withOpacity(0.9));
    for (const auto* s : {&launcher, &browser}) {
      EXPECT_EQ(s->font, type::LauncherField);
      EXPECT_EQ(s->backgroundColor, theme->surfaceControl());
      EXPECT_EQ(s->backgroundDisabledColor, theme->surfaceControl().withOpacity(0.7));
      EXPECT_EQ(s->backgroundHighlightedColor, theme->surfaceControl());
      EXPECT_EQ(s->textColor, theme->textPrimary());
      EXPECT_EQ(s->textDisabledColor, theme->textPrimary().withOpacity(0.6));
      EXPECT_EQ(s->textHighlightedColor, theme->textPrimary());
      EXPECT_EQ(s->placeholderColor, theme->textFieldSecondary());
      EXPECT_EQ(s->borderWidth, 1);
      EXPECT_EQ(s->contentInsets, 0);
    }
    // Disabled wins over focus.
    EXPECT_EQ(launcher.borderFor(false, true), launcher.borderDisabledColor);
    // From these three calls, the first argument acts as "enabled" and the second as "focused".
    // (false, true) gives the disabled border, (true, true) the highlighted one, and (true, false)
    // the plain one.
    EXPECT_EQ(launcher.borderFor(true, true), launcher.borderHighlightedColor);
    EXPECT_EQ(browser.borderFor(true, false), browser.borderColor);
  }
  // withOpacity multiplies the existing alpha instead of replacing it. The light textPrimary alpha
  // of 0.88 times 0.6 gives 0.528. The comparison uses a tolerance because that product is not
  // exact in floating point.
  EXPECT_NEAR(provider.style(TamberlyneTextFieldType::launcherAddress, kTypography, kLight).textDisabledColor.alpha,
              0.528, 1e-12);
}

// The grey argument feeds only the off and disabled tracks. An enabled toggle that is on shows
// kBlue instead. Disabling forces the track to grey at 0.1 whatever the value, raises the outline
// from 0.06 to 0.09, dims the knob to 0.7 and its shadow to 0.06, and halves the overall opacity.
TEST(PillToggleLookTest, TrackKnobAndOpacityPerState) {
  const Color grey = *Color::fromHex("C6C6C6");
  struct Case {
    bool on, disabled;
    Color track;
    double outlineAlpha, knobAlpha, shadowAlpha, opacity;
  };
  const Case cases[] = {
      {false, false, grey.withOpacity(0.2), 0.06, 1.0, 0.12, 1.0},
      {true, false, kBlue, 0.06, 1.0, 0.12, 1.0},
      {false, true, grey.withOpacity(0.1), 0.09, 0.7, 0.06, 0.5},
      {true, true, grey.withOpacity(0.1), 0.09, 0.7, 0.06, 0.5},
  };
  for (const auto& c : cases) {
    const auto look = PillToggleLook::make(c.on, c.disabled, grey);
    EXPECT_EQ(look.track, c.track) << c.on << c.disabled;
    EXPECT_EQ(look.outline, Color::black().withOpacity(c.outlineAlpha));
    EXPECT_EQ(look.knob, Color::white().withOpacity(c.knobAlpha));
    EXPECT_EQ(look.knobShadow, Color::black().withOpacity(c.shadowAlpha));
    EXPECT_EQ(look.opacity, c.opacity);
    EXPECT_EQ(look.knobAtTrailingEnd, c.on);  // the knob shows the value even when disabled
  }
}

// Hover raises the fill from 0.7 to 0.95 and the outline from the stroke at 0.8 to the full
// stroke. The foreground stays textPrimary in both states. The expected values are wrapped in
// parentheses so the commas inside the braces do not split the EXPECT_EQ macro arguments.
TEST(IconTileLookTest, HoverBrightensFillAndOutline) {
  for (const AppTheme* theme : {static_cast<const AppTheme*>(&kLight), static_cast<const AppTheme*>(&kDark)}) {
    EXPECT_EQ(IconTileLook::make(*theme, false),
              (IconTileLook{theme->textPrimary(), theme->surfaceControl().withOpacity(0.7),
                            theme->strokeControl().withOpacity(0.8)}));
    EXPECT_EQ(IconTileLook::make(*theme, true),
              (IconTileLook{theme->textPrimary(), theme->surfaceControl().withOpacity(0.95),
                            theme->strokeControl()}));
  }
}

// The expected stops are compared as a std::array, so the count, the order and each value all have
// to match. The true variant is the one the stylesheet's .tb-dark gradient rule starts from.
TEST(WindowGradientTest, StopsOfBothVariants) {
  EXPECT_EQ(windowBackgroundGradient(false).stops,
            (std::array{Color::srgb(0.92, 0.96, 1.0), Color::srgb(0.84, 0.92, 1.0), Color::srgb(0.76, 0.88, 1.0)}));
  EXPECT_EQ(windowBackgroundGradient(true).stops,
            (std::array{Color::srgb(0.055, 0.063, 0.078), Color::srgb(0.067, 0.075, 0.082),
                        Color::srgb(0.086, 0.102, 0.125)}));
}

}  // namespace
}  // namespace tamberlyne::design
