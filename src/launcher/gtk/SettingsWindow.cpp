/*
 * Builds the settings window around a themed form; the presenter creates it on demand, registers
 * it with the running application, and releases it on an idle pass once it has been hidden.
 */
#include "launcher/gtk/SettingsWindow.h"

namespace tamberlyne::launcher::gtk {

SettingsWindow::SettingsWindow(SettingsServices services)
    : services_(std::move(services)), window_(std::make_unique<Gtk::ApplicationWindow>()) {
  window_->set_title("Settings");
  window_->set_default_size(560, 720);
  // Closing only hides the window; the presenter's visibility watch depends on that to release it.
  window_->set_hide_on_close(true);
  root_ = &design::gtk::applyAppTheme(*window_, services_.themeManager,
                                      [this] { return Gtk::make_managed<SettingsView>(services_); });
  root_->set_size_request(kMinimumWidth, kMinimumHeight);
}

SettingsWindow::~SettingsWindow() {
  if (window_) window_->destroy();
}

SettingsView* SettingsWindow::view() const { return dynamic_cast<SettingsView*>(root_->content()); }

SettingsWindowPresenter::~SettingsWindowPresenter() = default;

void SettingsWindowPresenter::present() {
  if (!window_) {
    window_ = std::make_unique<SettingsWindow>(services_);
    auto& window = window_->window();
    if (auto app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
      app->add_window(window);
    }
    if (onWindowCreated) onWindowCreated(window);
    // A closed window is dropped after the close has run its course, with its unsaved drafts.
    window.property_visible().signal_changed().connect([this] {
      // Acts only on a hide, and schedules a single idle pass even when visibility flips again
      // before that pass runs.
      if (!window_ || window_->window().get_visible() || closeIdle_.connected()) return;
      closeIdle_ = Glib::signal_idle().connect([this] {
        // Re-checks because the window may have been shown again before this pass; returning false
        // makes the pass run once.
        if (window_ && !window_->window().get_visible()) window_.reset();
        return false;
      });
    });
  }
  window_->window().present();
}

}  // namespace tamberlyne::launcher::gtk
