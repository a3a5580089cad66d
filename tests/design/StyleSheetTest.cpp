/*
 * Generates the whole stylesheet from the light and dark themes and checks its text. Every class
 * carries the tb- prefix. Palette rules are nested under the .tb-light or .tb-dark root class.
 * Unscoped fallback rules use the light palette and come before the scoped ones. Disabled field
 * rules follow focus rules. Gradient and font rules have their expected text. The checks depend on
 * the generator writing rules exactly as "selector { declarations }" with single spaces.
 */
#include <gtest/gtest.h>

#include <regex>

#include "design/StyleSheet.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/TextTypography.h"

namespace tamberlyne::design {
namespace {

class StyleSheetTest : public ::testing::Test {
 protected:
  TamberlyneLightTheme light;
  TamberlyneDarkTheme dark;
  // Members are initialised in declaration order, so light and dark already exist when generate
  // reads them. Moving css above them would hand the generator unconstructed themes.
  std::string css = StyleSheet::generate(light, dark, TextTypography());

  // The declarations of the first rule whose selector list is exactly `selector`.
  std::string rule(const std::string& selector) const {
    // This is a plain substring search that takes the first match. An unscoped selector also
    // matches the tail of longer scoped ones, so it is found correctly only because the fallback
    // rules come first. Adding 3 skips past " { ". An absent selector returns an empty string,
    // which then fails the comparison.
    const auto start = css.find(selector + " { ");
    if (start == std::string::npos) return {};
    const auto open = start + selector.size() + 3;
    return css.substr(open, css.find(" }", open) - open);
  }
};

TEST_F(StyleSheetTest, EveryClassIsOurs) {
  // A class name must start with a letter or an underscore, so decimals inside values such as
  // ".5000%" are not counted as classes. The check of more than 50 classes stops an empty match
  // set from passing vacuously. rfind(prefix, 0) == 0 is the starts-with test.
  const std::regex classSelector(R"(\.([A-Za-z_][-A-Za-z0-9_]*))");
  int classes = 0;
  for (std::sregex_iterator it(css.begin(), css.end(), classSelector), end; it != end; ++it, ++classes) {
    EXPECT_EQ((*it)[1].str().rfind("tb-", 0), 0u) << (*it)[0];
  }
  EXPECT_GT(classes, 50);
}

TEST_F(StyleSheetTest, PaletteRulesAreScopedByRootClass) {
  struct Case {
    std::string selector;
    std::string expected;
  };
  const Case cases[] = {
      {".tb-light .tb-card, .tb-light .tb-alert-card",
       "background-color: " + light.surfaceCard().css() + "; border-color: " + light.strokeCard().css() + ";"},
      {".tb-dark .tb-card, .tb-dark .tb-alert-card",
       "background-color: " + dark.surfaceCard().css() + "; border-color: " + dark.strokeCard().css() + ";"},
      {".tb-light .tb-field.tb-field-launcher:focus-within",
       "border-color: " + light.accent().withOpacity(0.35).css() + ";"},
      {".tb-dark .tb-field.tb-field-browser:focus-within",
       "border-color: " + dark.strokeControl().withOpacity(0.9).css() + ";"},
      {".tb-dark .tb-divider", "background-color: " + dark.divider().css() + ";"},
      {".tb-dark .tb-address-scheme", "color: " + dark.textPrimary().withOpacity(0.8).css() + ";"},
      {".tb-light button.tb-address-clear", "color: " + light.textPrimary().withOpacity(0.45).css() + ";"},
  };
  // Each expected body is built from the same token and css() calls the generator uses, so only
  // the selector scoping and the choice of token are under test.
  for (const auto& c : cases) EXPECT_EQ(rule(c.selector), c.expected) << c.selector;
  // This only requires the disabled primary rule to contain this rgba value, so other declarations
  // may surround it.
  EXPECT_NE(rule(".tb-light button.tb-btn.tb-btn-primary.tb-own-disabled").find("rgba(0.0000%,53.3333%,100.0000%,0.8500)"),
            std::string::npos);
}

// Widgets without a root class still get the light colours. Placing the scoped rules later lets a
// themed root override the fallback at the same point in the cascade.
TEST_F(StyleSheetTest, WidgetsOutsideAnyRootTakeTheLightPalette) {
  const std::string lightCard =
      "background-color: " + light.surfaceCard().css() + "; border-color: " + light.strokeCard().css() + ";";
  EXPECT_EQ(rule(".tb-card, .tb-alert-card"), lightCard);
  EXPECT_EQ(rule(".tb-text-primary"), "color: " + light.textPrimary().css() + ";");
  // The scoped rules come later, so a themed root always overrides the fallback.
  EXPECT_LT(css.find(".tb-card, .tb-alert-card {"), css.find(".tb-dark .tb-card, .tb-dark .tb-alert-card {"));
}

// :focus-within and :disabled carry equal specificity, so whichever rule comes later wins. Placing
// disabled last makes a disabled field that holds focus show the disabled border, as borderFor
// does.
TEST_F(StyleSheetTest, DisabledFieldRuleComesAfterFocus) {
  for (const std::string root : {".tb-light", ".tb-dark"}) {
    for (const std::string kind : {".tb-field-launcher", ".tb-field-browser"}) {
      const auto focus = css.find(root + " .tb-field" + kind + ":focus-within {");
      const auto disabled = css.find(root + " .tb-field" + kind + ":disabled {");
      ASSERT_NE(focus, std::string::npos);
      ASSERT_NE(disabled, std::string::npos);
      EXPECT_LT(focus, disabled) << root << kind;
    }
  }
}

// The gradient is checked by its prefix only, up to the first stop. Font rules give the size in px
// and a numeric weight from cssFontWeight: 16 px at 500 for the button role.
TEST_F(StyleSheetTest, GradientAndTypography) {
  EXPECT_NE(css.find("window.tb-branded.tb-dark, .tb-dark .tb-window-gradient, .tb-dark.tb-window-gradient { "
                     "background-image: linear-gradient(to bottom right, rgba(5.5000%,6.3000%,7.8000%,1.0000)"),
            std::string::npos);
  EXPECT_EQ(rule(".tb-font-button"), "font-size: 16px; font-weight: 500;");
  EXPECT_EQ(rule(".tb-font-launcherField"), "font-size: 16px; font-weight: 300;");
  EXPECT_EQ(rule(".tb-font-title1"), "font-size: 26px; font-weight: 400;");
}

}  // namespace
}  // namespace tamberlyne::design
