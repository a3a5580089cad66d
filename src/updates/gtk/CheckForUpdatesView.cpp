/*
 * Registers a named action on the application. The action's enabled state follows the view model's
 * canCheckForUpdates, and activating it asks the model to check. The destructor removes the action
 * by name.
 */
#include "updates/gtk/CheckForUpdatesView.h"

namespace tamberlyne::updates::gtk {

CheckForUpdatesView::CheckForUpdatesView(Glib::RefPtr<Gtk::Application> application,
                                             std::shared_ptr<Updater> updater)
    : application_(std::move(application)), model_(std::move(updater)),
      action_(Gio::SimpleAction::create(kActionName)) {
  // Takes the present value at once; the observation on the next line keeps the action in step
  // after that.
  action_->set_enabled(model_.canCheckForUpdates.get());
  canCheckConnection_ = model_.canCheckForUpdates.observe([this](const bool& can) { action_->set_enabled(can); });
  action_->signal_activate().connect([this](const Glib::VariantBase&) { model_.checkForUpdates(); });
  application_->add_action(action_);
}

CheckForUpdatesView::~CheckForUpdatesView() { application_->remove_action(kActionName); }

}  // namespace tamberlyne::updates::gtk
