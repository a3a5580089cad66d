#pragma once
#include "design/Color.h"

namespace tamberlyne::design {

// A colour palette: sixteen named tokens. Views never pick a palette; they read the one their window root installs
// (see ThemeManager::theme()), and `defaultTheme()` outside any root.
class AppTheme {
 public:
  virtual ~AppTheme() = default;
  virtual Color surfaceCard() const = 0;            // fill of cards and panels
  virtual Color surfaceCardOverlay() const = 0;     // overlay on card surfaces
  virtual Color surfaceControl() const = 0;         // fill of buttons, fields, tiles
  virtual Color surfaceControlOverlay() const = 0;  // overlay on control surfaces
  virtual Color textPrimary() const = 0;            // primary text and icons
  virtual Color textFieldSecondary() const = 0;     // secondary text, placeholders
  virtual Color vpnConnection() const = 0;          // the connection colour
  virtual Color strokeCard() const = 0;             // outline of cards
  virtual Color strokeControl() const = 0;          // outline of controls
  virtual Color divider() const = 0;                // separator lines
  virtual Color accent() const = 0;
  virtual Color accentPressed() const = 0;
  virtual Color accentDisabled() const = 0;
  virtual Color badgeBackground() const = 0;
  virtual Color badgeText() const = 0;
  virtual Color danger() const = 0;  // errors and destructive actions
};

// The palette of a view outside any themed window root: a light palette built once on first use.
const AppTheme& defaultTheme();

}  // namespace tamberlyne::design
