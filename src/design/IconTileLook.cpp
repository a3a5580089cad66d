/*
 * Derives the icon tile's colours from a palette, making the fill and outline stronger under the
 * pointer.
 */
#include "design/IconTileLook.h"

namespace tamberlyne::design {

IconTileLook IconTileLook::make(const AppTheme& theme, bool isHovering) {
  return {theme.textPrimary(), theme.surfaceControl().withOpacity(isHovering ? 0.95 : 0.7),
          theme.strokeControl().withOpacity(isHovering ? 1.0 : 0.8)};
}

}  // namespace tamberlyne::design
