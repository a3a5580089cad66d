/*
 * Keeps one provider in a function-local static that install fills at most once. Its constructor
 * generates the CSS for both palettes, registers the design assets, hooks parsing errors, loads
 * the CSS and adds the provider to the default display.
 */
#include "design/gtk/ThemeStyleProvider.h"

#include <memory>

#include "core/Logger.h"
#include "design/DesignSystem.h"
#include "design/StyleSheet.h"
#include "design/gtk/DesignAssets.h"

namespace tamberlyne::design::gtk {

namespace {
std::unique_ptr<ThemeStyleProvider>& instance() {
  static std::unique_ptr<ThemeStyleProvider> provider;
  return provider;
}
}  // namespace

ThemeStyleProvider& ThemeStyleProvider::install(const AppTheme& light, const AppTheme& dark) {
  auto& provider = instance();
  // Later calls ignore their palettes and return the first provider.
  if (!provider) provider.reset(new ThemeStyleProvider(light, dark));
  return *provider;
}

ThemeStyleProvider* ThemeStyleProvider::installed() { return instance().get(); }

ThemeStyleProvider::ThemeStyleProvider(const AppTheme& light, const AppTheme& dark)
    : provider_(Gtk::CssProvider::create()),
      css_(StyleSheet::generate(light, dark, *defaultDesignSystem().typography)) {
  DesignAssets::ensureRegistered();
  // Connected before load_from_data so that errors raised by this very load are recorded.
  provider_->signal_parsing_error().connect(
      [this](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
        std::string where;
        if (section) {
          const auto start = section->get_start_location();
          where = " at line " + std::to_string(start.get_lines() + 1) + ":" + std::to_string(start.get_line_chars());
        }
        parsingErrors_.push_back(error.what() + where);
        TB_LOG_ERROR("Stylesheet parsing error" + where + ": " + error.what());
      });
  provider_->load_from_data(css_);
  // Without a default display the CSS is still parsed and kept, but styles nothing.
  if (const auto display = Gdk::Display::get_default()) {
    Gtk::StyleContext::add_provider_for_display(display, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

}  // namespace tamberlyne::design::gtk
