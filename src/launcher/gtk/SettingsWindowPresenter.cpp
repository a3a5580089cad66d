#include "launcher/gtk/SettingsWindowPresenter.h"

namespace tamberlyne::launcher::gtk {

SettingsWindowPresenter::~SettingsWindowPresenter() = default;

void SettingsWindowPresenter::present() {
  if (!window_) {
    window_ = std::make_unique<SettingsRootView>(services_);
    auto& window = window_->window();
    if (auto app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
      app->add_window(window);
    }
    if (onWindowCreated) onWindowCreated(window);
    // A closed window is dropped after the close has run its course, with its unsaved drafts.
    window.property_visible().signal_changed().connect([this] {
      if (!window_ || window_->window().get_visible() || closeIdle_.connected()) return;
      closeIdle_ = Glib::signal_idle().connect([this] {
        if (window_ && !window_->window().get_visible()) window_.reset();
        return false;
      });
    });
  }
  window_->window().present();
}

}  // namespace tamberlyne::launcher::gtk
