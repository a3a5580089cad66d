/*
 * Builds the dark palette's sixteen values and passes them to StoredTheme at construction.
 */
#include "design/TamberlyneDarkTheme.h"

#include "design/AssetCatalog.h"

namespace tamberlyne::design {

namespace {
PaletteValues darkValues() {
  // The accent is named once so that its disabled form is the same blue at 40% opacity.
  const Color accent = Color::srgb(0.231, 0.51, 0.965);
  // Surfaces are opaque dark blue-greys, while strokes, divider and badge fill are white at low
  // opacity, which keeps them faint over any surface. Connection green and danger red come from
  // the catalogue, as in the light palette.
  return {
      .surfaceCard = Color::srgb(0.118, 0.133, 0.165),
      .surfaceCardOverlay = Color::clear(),
      .surfaceControl = Color::srgb(0.141, 0.165, 0.2),
      .surfaceControlOverlay = Color::clear(),
      .textPrimary = Color::srgb(0.961, 0.969, 0.98),
      .textFieldSecondary = Color::srgb(0.608, 0.639, 0.686),
      .vpnConnection = AssetCatalog::named(AssetCatalog::kConnectionGreen),
      .strokeCard = Color::white().withOpacity(0.06),
      .strokeControl = Color::white().withOpacity(0.1),
      .divider = Color::white().withOpacity(0.06),
      .accent = accent,
      .accentPressed = Color::srgb(0.145, 0.388, 0.922),
      .accentDisabled = accent.withOpacity(0.4),
      .badgeBackground = Color::white().withOpacity(0.12),
      .badgeText = Color::white(),
      .danger = AssetCatalog::named(AssetCatalog::kDangerRed),
  };
}
}  // namespace

// Each construction builds the values afresh, and the palette keeps its own copy.
TamberlyneDarkTheme::TamberlyneDarkTheme() : StoredTheme(darkValues()) {}

}  // namespace tamberlyne::design
