/*
 * Builds the light palette and provides one light-theme instance as the program's default theme.
 */
#include "design/TamberlyneLightTheme.h"

#include "design/AssetCatalog.h"

namespace tamberlyne::design {

namespace {
PaletteValues lightValues() {
  // Named once so that accentDisabled is this same blue at 40% opacity.
  const Color accent = Color::srgb(0.21, 0.52, 0.96);
  // The card is white at 96% and the primary text black at 88% alpha. The strokes are opaque pale
  // blues, where the dark palette uses translucent white.
  return {
      .surfaceCard = Color::white().withOpacity(0.96),
      .surfaceCardOverlay = Color::clear(),
      .surfaceControl = Color::srgb(0.96, 0.98, 0.99),
      .surfaceControlOverlay = Color::clear(),
      .textPrimary = Color::black().withOpacity(0.88),
      .textFieldSecondary = AssetCatalog::named(AssetCatalog::kGrey4C),
      .vpnConnection = AssetCatalog::named(AssetCatalog::kConnectionGreen),
      .strokeCard = Color::srgb(0.9, 0.94, 0.97),
      .strokeControl = Color::srgb(0.85, 0.9, 0.96),
      .divider = Color::black().withOpacity(0.08),
      .accent = accent,
      .accentPressed = Color::srgb(0.15, 0.44, 0.9),
      .accentDisabled = accent.withOpacity(0.4),
      .badgeBackground = Color::black().withOpacity(0.7),
      .badgeText = Color::white(),
      .danger = AssetCatalog::named(AssetCatalog::kDangerRed),
  };
}
}  // namespace

TamberlyneLightTheme::TamberlyneLightTheme() : StoredTheme(lightValues()) {}

// A function-local static, built on the first call; every caller gets this same light palette.
const AppTheme& defaultTheme() {
  static const TamberlyneLightTheme theme;
  return theme;
}

}  // namespace tamberlyne::design
