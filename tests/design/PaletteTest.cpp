/*
 * Pins every colour token of both built-in palettes, then checks relations between the translucent
 * tokens, the shared default theme, colour lookup by name in the asset catalogue, and Color's
 * parsing and formatting helpers. kTokens pairs each token's name with a pointer to its AppTheme
 * getter, so a single loop calls the same getter on the light and the dark palette. Channels are
 * compared with a small tolerance, because many expected values are written as fractions of 255.
 */
#include <gtest/gtest.h>

#include "design/AssetCatalog.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"

namespace tamberlyne::design {
namespace {

using Getter = Color (AppTheme::*)() const;

// One row per token. The name is used only in failure messages, and the getter is a member pointer
// that is called on each palette.
struct TokenCase {
  const char* token;
  Getter getter;
  Color light;
  Color dark;
};

const Color kWhite = Color::white();
const Color kBlack = Color::black();

// Braced colours list red, green, blue and alpha, each in 0..1, matching the order expectColor
// reads them in. A token added to AppTheme is not checked unless a row is added here.
const TokenCase kTokens[] = {
    {"surfaceCard", &AppTheme::surfaceCard, {1, 1, 1, 0.96}, {0.118, 0.133, 0.165, 1}},
    {"surfaceCardOverlay", &AppTheme::surfaceCardOverlay, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"surfaceControl", &AppTheme::surfaceControl, {0.96, 0.98, 0.99, 1}, {0.141, 0.165, 0.2, 1}},
    {"surfaceControlOverlay", &AppTheme::surfaceControlOverlay, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"textPrimary", &AppTheme::textPrimary, {0, 0, 0, 0.88}, {0.961, 0.969, 0.98, 1}},
    {"textFieldSecondary", &AppTheme::textFieldSecondary, {0x4C / 255.0, 0x4C / 255.0, 0x4C / 255.0, 1},
     {0.608, 0.639, 0.686, 1}},
    {"vpnConnection", &AppTheme::vpnConnection, {0x12 / 255.0, 0xBF / 255.0, 0x2C / 255.0, 1},
     {0x12 / 255.0, 0xBF / 255.0, 0x2C / 255.0, 1}},
    {"strokeCard", &AppTheme::strokeCard, {0.9, 0.94, 0.97, 1}, {1, 1, 1, 0.06}},
    {"strokeControl", &AppTheme::strokeControl, {0.85, 0.9, 0.96, 1}, {1, 1, 1, 0.1}},
    {"divider", &AppTheme::divider, {0, 0, 0, 0.08}, {1, 1, 1, 0.06}},
    {"accent", &AppTheme::accent, {0.21, 0.52, 0.96, 1}, {0.231, 0.51, 0.965, 1}},
    {"accentPressed", &AppTheme::accentPressed, {0.15, 0.44, 0.9, 1}, {0.145, 0.388, 0.922, 1}},
    {"accentDisabled", &AppTheme::accentDisabled, {0.21, 0.52, 0.96, 0.4}, {0.231, 0.51, 0.965, 0.4}},
    {"badgeBackground", &AppTheme::badgeBackground, {0, 0, 0, 0.7}, {1, 1, 1, 0.12}},
    {"badgeText", &AppTheme::badgeText, kWhite, kWhite},
    {"danger", &AppTheme::danger, {0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0, 1},
     {0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0, 1}},
};

// Compares each channel within 1e-9 instead of using Color's ==, so a token that rounds slightly
// differently from its written fraction still passes. "what" names the palette and the token in
// failure messages.
void expectColor(const Color& actual, const Color& expected, const std::string& what) {
  EXPECT_NEAR(actual.red, expected.red, 1e-9) << what;
  EXPECT_NEAR(actual.green, expected.green, 1e-9) << what;
  EXPECT_NEAR(actual.blue, expected.blue, 1e-9) << what;
  EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9) << what;
}

TEST(PaletteTest, EveryTokenOfBothPalettesHasItsValue) {
  const TamberlyneLightTheme light;
  const TamberlyneDarkTheme dark;
  for (const auto& c : kTokens) {
    expectColor((light.*c.getter)(), c.light, std::string("light ") + c.token);
    expectColor((dark.*c.getter)(), c.dark, std::string("dark ") + c.token);
    EXPECT_EQ((light.*c.getter)(), (light.*c.getter)()) << c.token;  // reading twice gives the same colour
  }
}

// The disabled accent is derived from the accent, not from the pressed accent, and the dark card
// stroke is the same colour as the dark divider.
TEST(PaletteTest, TranslucentTokensAreNotOpaque) {
  const TamberlyneLightTheme light;
  const TamberlyneDarkTheme dark;
  EXPECT_EQ(light.surfaceCard(), kWhite.withOpacity(0.96));
  EXPECT_EQ(light.textPrimary(), kBlack.withOpacity(0.88));
  EXPECT_EQ(dark.strokeCard(), dark.divider());
  EXPECT_EQ(light.accentDisabled(), light.accent().withOpacity(0.4));
  EXPECT_NE(light.accentDisabled(), light.accentPressed().withOpacity(0.4));
}

// defaultTheme() hands back the same object on every call. That object is a StoredTheme whose
// values equal those of a freshly built light theme.
TEST(PaletteTest, TheDefaultPaletteIsLightAndShared) {
  const TamberlyneLightTheme light;
  EXPECT_EQ(&defaultTheme(), &defaultTheme());
  const auto* stored = dynamic_cast<const StoredTheme*>(&defaultTheme());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->values(), light.values());
}

// Lookup uses the catalogue's exact names, with no hex parsing. "_0088FF" is found but "0088FF" is
// not, and a name that is not a colour gives nullopt. The expected values also show that fromHex
// accepts a leading '#' and lowercase digits.
TEST(PaletteTest, CatalogueColoursReadAsTheirHexNames) {
  struct Case {
    std::string_view name;
    std::optional<Color> expected;
  };
  const Case cases[] = {
      {"_4C4C4C", Color::fromHex("4C4C4C")},
      {"12BF2C", Color{0x12 / 255.0, 0xBF / 255.0, 0x2C / 255.0, 1}},
      {"E5484D", Color::fromHex("#E5484D")},
      {"_0088FF", Color{0, 0x88 / 255.0, 1, 1}},
      {"C6C6C6", Color::fromHex("c6c6c6")},
      {"0088FF", std::nullopt},  // only the catalogue's own names
      {"ic_logo", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AssetCatalog::color(c.name), c.expected) << c.name;
}

// fromHex rejects a five-digit string and non-hex digits. Chained opacities multiply: 0.88 times
// 0.6 gives 0.528. css() writes each channel as a percentage and the alpha as a fraction, all with
// four decimals.
TEST(PaletteTest, ColourHelpers) {
  EXPECT_EQ(Color::fromHex("12345"), std::nullopt);
  EXPECT_EQ(Color::fromHex("GG0000"), std::nullopt);
  EXPECT_NEAR(kBlack.withOpacity(0.88).withOpacity(0.6).alpha, 0.528, 1e-12);
  EXPECT_EQ(Color::srgb(0.21, 0.52, 0.96).withOpacity(0.35).css(), "rgba(21.0000%,52.0000%,96.0000%,0.3500)");
}

}  // namespace
}  // namespace tamberlyne::design
