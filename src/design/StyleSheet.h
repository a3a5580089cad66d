#pragma once
#include <string>
#include <string_view>

#include "design/AppTheme.h"
#include "design/AppTypography.h"

namespace tamberlyne::design {

// The one stylesheet of the program's own widgets, generated from both palettes. Colour rules are scoped by the
// root class of a themed window (`tb-light` / `tb-dark`), so switching a window's palette is a class swap. Every
// class is prefixed `tb-` to stay clear of the stock theme's classes.
//
// Classes other views may use directly:
//   tb-font-<role>          the font of a typography role (fontClass(), e.g. tb-font-title1, tb-font-textCaption)
//   tb-text-primary, tb-text-secondary, tb-text-danger, tb-text-connection
//                           text and symbolic-icon colour from textPrimary, textFieldSecondary, danger, vpnConnection
//   tb-window-gradient      the branded gradient as a widget's own background (e.g. an in-tab page)
//   tb-titlebar-clear       on a header bar of a branded window: lets the window's gradient show through
//   tb-titlebar-spanned     on a header bar whose title widget spans it and carries the window buttons (set by the
//                           tab strip's title-bar accessory)
//   tb-scrim                black at kScrimOpacity: what a blocked window's content is dimmed with
// The controls in design/gtk set their own classes (tb-btn-*, tb-field-*, tb-card, tb-alert-card, tb-picker,
// tb-divider, tb-icon-tile, tb-logo-*).
class StyleSheet {
 public:
  static constexpr std::string_view kLightClass = "tb-light";
  static constexpr std::string_view kDarkClass = "tb-dark";
  static constexpr std::string_view kBrandedClass = "tb-branded";  // a window with the gradient background
  static constexpr double kScrimOpacity = 0.55;  // the opacity of the black over a blocked window

  static std::string generate(const AppTheme& light, const AppTheme& dark, const AppTypography& typography);

  // The class that selects a typography role's font, e.g. "tb-font-button".
  static std::string fontClass(TypographyRole role);
};

}  // namespace tamberlyne::design
