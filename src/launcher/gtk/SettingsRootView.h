#pragma once
#include <gtkmm.h>

#include <memory>

#include "design/gtk/BrandThemedRoot.h"
#include "launcher/gtk/SettingsView.h"

namespace tamberlyne::launcher::gtk {

// The settings window's root: at least 520 × 400, its form on the branded root, which builds a fresh form after every
// commit or cancellation on the theme manager. Owns its window.
class SettingsRootView {
 public:
  static constexpr int kMinimumWidth = 520;
  static constexpr int kMinimumHeight = 400;

  explicit SettingsRootView(SettingsServices services);
  ~SettingsRootView();

  Gtk::ApplicationWindow& window() { return *window_; }
  // The form shown now (a new one after each commit or cancellation).
  SettingsView* view() const;

 private:
  SettingsServices services_;
  std::unique_ptr<Gtk::ApplicationWindow> window_;
  design::gtk::BrandThemedRoot* root_ = nullptr;  // owned by the window
};

}  // namespace tamberlyne::launcher::gtk
