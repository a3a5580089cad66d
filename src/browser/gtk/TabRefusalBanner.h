#pragma once
#include <gtkmm.h>

#include <memory>

#include "browser/BrowserWindowState.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::browser::gtk {

// Shows why the window's last action did less than asked (`BrowserWindowState::tabRefusalReason`) at the top of the
// tab area, where the new tab, the burned page or the copies would have shown, until the next action in the window.
// Assistive technologies hear it as an alert. Observes the window state, which the root view owns.
class TabRefusalBanner : public Gtk::Revealer {
 public:
  explicit TabRefusalBanner(const std::shared_ptr<BrowserWindowState>& state);

  // The words shown now; empty while nothing is refused.
  Glib::ustring text() const { return label_.get_text(); }

 private:
  void follow(const std::optional<std::string>& reason);

  Gtk::Box* box_;  // managed, the revealer's child
  Gtk::Image icon_;
  Gtk::Label label_;
  core::ScopedConnection reasonConnection_;
};

}  // namespace tamberlyne::browser::gtk
