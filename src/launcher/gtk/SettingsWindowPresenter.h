#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/ScopedConnection.h"
#include "launcher/gtk/SettingsRootView.h"

namespace tamberlyne::launcher::gtk {

// Opens the one settings window, or brings it to the front when it is open. Closing it discards its drafts; the
// next request opens a new one.
class SettingsWindowPresenter {
 public:
  explicit SettingsWindowPresenter(SettingsServices services) : services_(std::move(services)) {}
  ~SettingsWindowPresenter();

  void present();
  SettingsRootView* current() const { return window_.get(); }
  // Called with every window this presenter makes (for the quit rules of closing a last window).
  std::function<void(Gtk::Window&)> onWindowCreated;

 private:
  SettingsServices services_;
  std::unique_ptr<SettingsRootView> window_;
  core::ScopedConnection closeIdle_;
};

}  // namespace tamberlyne::launcher::gtk
