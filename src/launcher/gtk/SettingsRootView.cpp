/*
 * Creates and owns the settings window, which hides instead of being destroyed when it is closed.
 * The window holds a SettingsView on the themed root that applyAppTheme builds. The factory lambda
 * lets that root build a fresh form from services_ whenever it needs one. Before each close, the
 * form shown at that moment gets windowWillClose from its view model.
 */
#include "launcher/gtk/SettingsRootView.h"

namespace tamberlyne::launcher::gtk {

SettingsRootView::SettingsRootView(SettingsServices services)
    : services_(std::move(services)), window_(std::make_unique<Gtk::ApplicationWindow>()) {
  window_->set_title("Settings");
  window_->set_show_menubar(false);  // the browser's menu bar belongs to browser windows
  window_->set_default_size(560, 720);
  window_->set_hide_on_close(true);
  root_ = &design::gtk::applyAppTheme(*window_, services_.themeManager,
                                      [this] { return Gtk::make_managed<SettingsView>(services_); });
  // The size request sits on the root, not on the window, so the window cannot shrink below 520 ×
  // 400 of content.
  root_->set_size_request(kMinimumWidth, kMinimumHeight);
  window_->signal_close_request().connect(
      [this] {
        if (auto* form = view()) form->viewModel().windowWillClose();
        return false;  // the window hides as usual
      },
      false);
}

SettingsRootView::~SettingsRootView() {
  if (window_) window_->destroy();
}

SettingsView* SettingsRootView::view() const { return dynamic_cast<SettingsView*>(root_->content()); }

}  // namespace tamberlyne::launcher::gtk
