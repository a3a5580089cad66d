#pragma once
#include <gtkmm.h>

#include <memory>
#include <optional>

#include "core/ScopedConnection.h"
#include "design/AppearanceHost.h"

namespace tamberlyne::design::gtk {

// The desktop side of appearance. The desktop's colour scheme comes from the settings portal
// (org.freedesktop.appearance color-scheme, read asynchronously and followed through SettingChanged) and, until the
// portal answers or where there is none, from the GTK theme name the desktop configured ("…-dark"), followed live
// through the toolkit's settings. Anything unreadable counts as light, and nothing here ever waits on the bus.
// Applying a mode sets the process-wide dark variant of stock widgets (GTK has no per-window variant): light off,
// dark on, system as the desktop says. A settings preview sets it too, for as long as it lasts: the web engine takes
// its light or dark preference for pages from that variant, and pages must follow the palette the windows show.
class GtkAppearanceHost final : public AppearanceHost {
 public:
  GtkAppearanceHost();
  ~GtkAppearanceHost() override;

  ColorScheme systemColorScheme() const override;
  void applyAppearanceToAllWindows(AppearanceMode mode) override;
  void previewAppearance(std::optional<AppearanceMode> mode) override;

  // What the portal said last (none until it answers); for tests and diagnostics.
  std::optional<ColorScheme> portalColorScheme() const;
  // Feeds a desktop colour-scheme value as the portal reports it (1 prefers dark; 0 and 2 read as light).
  void takePortalValue(std::uint32_t colorScheme);

 private:
  struct Portal;
  void refreshStockVariant();
  void takeThemeName();

  std::shared_ptr<Portal> portal_;
  ColorScheme themeNameScheme_ = ColorScheme::light;
  std::optional<AppearanceMode> appliedMode_;
  std::optional<AppearanceMode> previewedMode_;
  core::ScopedConnection themeNameWatch_;
};

}  // namespace tamberlyne::design::gtk
