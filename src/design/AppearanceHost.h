#pragma once
#include <sigc++/sigc++.h>

#include <optional>

#include "design/AppearanceMode.h"
#include "design/ColorScheme.h"

namespace tamberlyne::design {

// The application's side of appearance, implemented by the toolkit layer: what the desktop prefers, and setting
// the committed mode on every window. ThemeManager without a host behaves as before the application exists:
// the system reads as light and nothing is applied.
class AppearanceHost {
 public:
  virtual ~AppearanceHost() = default;

  // The desktop's colour scheme; light when it cannot be read.
  virtual ColorScheme systemColorScheme() const = 0;
  // Sets the look of every window of the application: `system` lets windows follow the desktop. Ends any preview.
  virtual void applyAppearanceToAllWindows(AppearanceMode mode) = 0;
  // Shows `mode` while a settings preview is up, none when it ends. Windows follow a preview through their own
  // palette; this reaches what is process-wide and cannot: the engine's light or dark preference for pages, which
  // follows the desktop toolkit's dark variant. Before the first apply it touches nothing.
  virtual void previewAppearance(std::optional<AppearanceMode> mode) = 0;

  // Emitted when the desktop's colour scheme changes.
  sigc::signal<void()>& systemColorSchemeChanged() { return systemColorSchemeChanged_; }

 protected:
  sigc::signal<void()> systemColorSchemeChanged_;
};

}  // namespace tamberlyne::design
