#pragma once
#include <gtkmm.h>

#include <string>
#include <vector>

#include "design/AppTheme.h"

namespace tamberlyne::design::gtk {

// The one CSS provider of the program's own widgets: the stylesheet generated from both palettes, added to the
// display at application priority. Install it once at start-up, before the first window.
class ThemeStyleProvider {
 public:
  // Installs the provider on the default display (once; later calls return the same provider). Parsing errors are
  // logged at error level and kept for tests.
  static ThemeStyleProvider& install(const AppTheme& light, const AppTheme& dark);
  // The installed provider, or null before `install`.
  static ThemeStyleProvider* installed();

  const std::vector<std::string>& parsingErrors() const { return parsingErrors_; }
  const std::string& css() const { return css_; }

 private:
  ThemeStyleProvider(const AppTheme& light, const AppTheme& dark);

  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string css_;
  std::vector<std::string> parsingErrors_;
};

}  // namespace tamberlyne::design::gtk
