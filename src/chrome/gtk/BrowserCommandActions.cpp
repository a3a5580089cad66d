#include "chrome/gtk/BrowserCommandActions.h"

namespace tamberlyne::chrome::gtk {

BrowserCommandActions::BrowserCommandActions(Glib::RefPtr<Gtk::Application> application, BrowserCommands& commands)
    : application_(std::move(application)), commands_(commands) {
  for (const auto& spec : browserCommandSpecs()) {
    auto action = Gio::SimpleAction::create(spec.actionName);
    action->signal_activate().connect(
        [this, command = spec.command](const Glib::VariantBase&) { commands_.perform(command); });
    application_->add_action(action);
    std::vector<Glib::ustring> accels(spec.accelerators.begin(), spec.accelerators.end());
    application_->set_accels_for_action("app." + spec.actionName, accels);
    actions_[spec.command] = action;
  }
  changedConnection_ = commands_.changed().connect([this] { refresh(); });

  // The key window decides whether "Close Window" can run while no browser window is shown.
  windowConnections_.emplace_back(application_->property_active_window().signal_changed().connect(
      [this] { commands_.keyWindowChanged(); }));
  windowConnections_.emplace_back(application_->signal_window_added().connect([this](Gtk::Window* window) {
    watchWindow(*window);
    commands_.keyWindowChanged();
  }));
  windowConnections_.emplace_back(application_->signal_window_removed().connect([this](Gtk::Window*) {
    // The window is out of the application's list by now, even while it is being destroyed.
    GList* windows = gtk_application_get_windows(application_->gobj());
    std::erase_if(visibilityConnections_, [windows](const auto& watch) { return !g_list_find(windows, watch.first); });
    commands_.keyWindowChanged();
  }));
  for (auto* window : application_->get_windows()) watchWindow(*window);
  refresh();
}

BrowserCommandActions::~BrowserCommandActions() {
  windowConnections_.clear();
  visibilityConnections_.clear();
  for (const auto& spec : browserCommandSpecs()) {
    application_->set_accels_for_action("app." + spec.actionName, {});
    application_->remove_action(spec.actionName);
  }
}

void BrowserCommandActions::watchWindow(Gtk::Window& window) {
  // Windows are hidden, not destroyed, when they close.
  visibilityConnections_[window.gobj()] =
      window.property_visible().signal_changed().connect([this] { commands_.keyWindowChanged(); });
}

Glib::RefPtr<Gio::SimpleAction> BrowserCommandActions::action(BrowserCommand command) const {
  return actions_.at(command);
}

Gtk::Window* BrowserCommandActions::keyWindow(const Glib::RefPtr<Gtk::Application>& application) {
  // The application lists its windows most recently focused first, hidden ones included.
  for (auto* window : application->get_windows()) {
    if (window->get_visible()) return window;
  }
  return nullptr;
}

void BrowserCommandActions::refresh() {
  for (const auto& [command, action] : actions_) action->set_enabled(commands_.isEnabled(command));
}

}  // namespace tamberlyne::chrome::gtk
