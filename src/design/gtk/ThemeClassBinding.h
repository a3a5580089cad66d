#pragma once
#include <gtkmm.h>

#include "core/ScopedConnection.h"
#include "design/ColorScheme.h"
#include "design/ThemeManager.h"

namespace tamberlyne::design::gtk {

// Keeps a widget's root class (`tb-light` / `tb-dark`) on the theme manager's resolved colour scheme, so the
// program's own widgets under it take that palette. This is how a view installs the theme; the launcher root and
// the title-bar tab strip use it directly, branded windows through BrandThemedRoot.
class ThemeClassBinding {
 public:
  ThemeClassBinding(Gtk::Widget& widget, ThemeManager& themeManager);

  // Sets the root class of `scheme` on `widget` and removes the other one.
  static void setSchemeClass(Gtk::Widget& widget, ColorScheme scheme);
  // The scheme a widget's root class selects; light when it has neither.
  static ColorScheme schemeClassOf(const Gtk::Widget& widget);

 private:
  Gtk::Widget& widget_;
  ThemeManager& themeManager_;
  core::ScopedConnection connection_;
};

}  // namespace tamberlyne::design::gtk
