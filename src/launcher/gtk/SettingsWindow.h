#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/ScopedConnection.h"
#include "design/gtk/BrandThemedRoot.h"
#include "launcher/gtk/SettingsView.h"

namespace tamberlyne::launcher::gtk {

// The settings window: at least 520 × 400, its form on the branded root, which builds a fresh form after every
// commit or cancellation on the theme manager. Owns its window.
class SettingsWindow {
 public:
  static constexpr int kMinimumWidth = 520;
  static constexpr int kMinimumHeight = 400;

  explicit SettingsWindow(SettingsServices services);
  ~SettingsWindow();

  Gtk::ApplicationWindow& window() { return *window_; }
  // The form shown now (a new one after each commit or cancellation).
  SettingsView* view() const;

 private:
  SettingsServices services_;
  std::unique_ptr<Gtk::ApplicationWindow> window_;
  design::gtk::BrandThemedRoot* root_ = nullptr;  // owned by the window
};

// Opens the one settings window, or brings it to the front when it is open. Closing it discards its drafts; the
// next request opens a new one.
class SettingsWindowPresenter {
 public:
  explicit SettingsWindowPresenter(SettingsServices services) : services_(std::move(services)) {}
  ~SettingsWindowPresenter();

  void present();
  SettingsWindow* current() const { return window_.get(); }
  // Called with every window this presenter makes (for the quit rules of closing a last window).
  std::function<void(Gtk::Window&)> onWindowCreated;

 private:
  SettingsServices services_;
  std::unique_ptr<SettingsWindow> window_;
  core::ScopedConnection closeIdle_;
};

}  // namespace tamberlyne::launcher::gtk
