#pragma once
#include <gtkmm.h>

#include <memory>

#include "core/ScopedConnection.h"
#include "updates/CheckForUpdatesViewModel.h"
#include "updates/Updater.h"

namespace tamberlyne::updates::gtk {

// "Check for Updates…" as an application action: it starts a user-initiated check and is enabled only while the
// updater says a check can start (disabled until its first value arrives). The remote shortcuts switch and the
// forced-update gate do not touch it.
class CheckForUpdatesView {
 public:
  static constexpr const char* kActionName = "check-for-updates";
  static constexpr const char* kTitle = "Check for Updates…";

  CheckForUpdatesView(Glib::RefPtr<Gtk::Application> application, std::shared_ptr<Updater> updater);
  ~CheckForUpdatesView();
  CheckForUpdatesView(const CheckForUpdatesView&) = delete;
  CheckForUpdatesView& operator=(const CheckForUpdatesView&) = delete;

  const Glib::RefPtr<Gio::SimpleAction>& action() const { return action_; }

 private:
  Glib::RefPtr<Gtk::Application> application_;
  CheckForUpdatesViewModel model_;
  Glib::RefPtr<Gio::SimpleAction> action_;
  core::ScopedConnection canCheckConnection_;
};

}  // namespace tamberlyne::updates::gtk
