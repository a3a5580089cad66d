/*
 * Pins the size and weight of every typography role, the CSS number for each weight, and the
 * contents of the standard design-system bundle. The bundle test tells apart the single shared
 * fallback from a freshly built bundle.
 */
#include <gtest/gtest.h>

#include "design/DesignSystem.h"
#include "design/TextTypography.h"
#include "design/ThemeTextFieldStyleProvider.h"

namespace tamberlyne::design {
namespace {

TEST(TypographyTest, EveryRoleHasItsToken) {
  struct Case {
    TypographyRole role;
    double size;
    TypographyWeight weight;
  };
  const Case cases[] = {
      {TypographyRole::title1, 26, TypographyWeight::regular},
      {TypographyRole::textBody1, 16, TypographyWeight::regular},
      {TypographyRole::textBody2, 12, TypographyWeight::regular},
      {TypographyRole::button, 16, TypographyWeight::medium},
      {TypographyRole::launcherField, 16, TypographyWeight::light},
      {TypographyRole::heading1, 12, TypographyWeight::semibold},
      {TypographyRole::heading4, 15, TypographyWeight::semibold},
      {TypographyRole::textCaption, 11, TypographyWeight::regular},
  };
  const TextTypography typography;
  // Requiring one row per role makes a new role fail here until its token is added.
  ASSERT_EQ(std::size(cases), kAllTypographyRoles.size());
  for (const auto& c : cases) {
    EXPECT_EQ(typography.style(c.role), (Typography{c.size, c.weight})) << toString(c.role);
  }
  // The heading1 style is smaller than body text.
  EXPECT_LT(typography.heading1().size, typography.textBody1().size);
}

TEST(TypographyTest, WeightsMapToCssWeights) {
  EXPECT_EQ(cssFontWeight(TypographyWeight::ultraLight), 100);
  EXPECT_EQ(cssFontWeight(TypographyWeight::light), 300);
  EXPECT_EQ(cssFontWeight(TypographyWeight::regular), 400);
  EXPECT_EQ(cssFontWeight(TypographyWeight::medium), 500);
  EXPECT_EQ(cssFontWeight(TypographyWeight::semibold), 600);
  EXPECT_EQ(cssFontWeight(TypographyWeight::black), 900);
}

TEST(TypographyTest, StandardBundleHoldsTheStandardParts) {
  const DesignSystem fresh = DesignSystem::standard();
  const DesignSystem& fallback = defaultDesignSystem();
  EXPECT_EQ(&fallback, &defaultDesignSystem());  // built once
  for (const auto* bundle : {&fresh, &fallback}) {
    ASSERT_NE(dynamic_cast<const TextTypography*>(bundle->typography.get()), nullptr);
    ASSERT_NE(dynamic_cast<const ThemeTextFieldStyleProvider*>(bundle->textFieldStyle.get()), nullptr);
  }
  // standard() builds new parts on every call, so a fresh bundle never shares its typography
  // object with the fallback.
  EXPECT_NE(fresh.typography.get(), fallback.typography.get());  // a root installs a newly built bundle
}

}  // namespace
}  // namespace tamberlyne::design
