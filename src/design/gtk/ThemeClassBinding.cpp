/*
 * Applies the theme manager's resolved scheme to a widget once in the constructor and again on
 * every appearance change. The static helpers set or read the root class.
 */
#include "design/gtk/ThemeClassBinding.h"

#include "design/StyleSheet.h"

namespace tamberlyne::design::gtk {

ThemeClassBinding::ThemeClassBinding(Gtk::Widget& widget, ThemeManager& themeManager)
    : widget_(widget), themeManager_(themeManager) {
  setSchemeClass(widget_, themeManager_.resolvedColorScheme());
  connection_ = themeManager_.appearanceChanged().connect(
      [this] { setSchemeClass(widget_, themeManager_.resolvedColorScheme()); });
}

void ThemeClassBinding::setSchemeClass(Gtk::Widget& widget, ColorScheme scheme) {
  // The class names are built from the constants' data and size.
  const Glib::ustring light(StyleSheet::kLightClass.data(), StyleSheet::kLightClass.size());
  const Glib::ustring dark(StyleSheet::kDarkClass.data(), StyleSheet::kDarkClass.size());
  const bool isDark = scheme == ColorScheme::dark;
  // Removing the opposite class before adding means the widget never carries both.
  widget.remove_css_class(isDark ? light : dark);
  widget.add_css_class(isDark ? dark : light);
}

ColorScheme ThemeClassBinding::schemeClassOf(const Gtk::Widget& widget) {
  // Only the dark class is checked, so a widget with neither class reads as light.
  return widget.has_css_class(Glib::ustring(StyleSheet::kDarkClass.data(), StyleSheet::kDarkClass.size()))
             ? ColorScheme::dark
             : ColorScheme::light;
}

}  // namespace tamberlyne::design::gtk
