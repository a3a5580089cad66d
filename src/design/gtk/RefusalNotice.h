#pragma once
#include <gtkmm.h>

#include <optional>
#include <string>

namespace tamberlyne::design::gtk {

// Why the user's last action did less than asked, in words beside a warning sign on a card; hidden while there is
// nothing to say. Assistive technologies hear it as an alert named by its words.
class RefusalNotice : public Gtk::Revealer {
 public:
  RefusalNotice();

  // Shows the reason, or hides the notice when there is none.
  void say(const std::optional<std::string>& reason);
  // The words shown now; empty while nothing is refused.
  Glib::ustring text() const { return label_.get_text(); }

 protected:
  // The card inside the revealer, for the margins of where it stands.
  Gtk::Box& card() { return *box_; }

 private:
  Gtk::Box* box_;  // managed, the revealer's child
  Gtk::Image icon_;
  Gtk::Label label_;
};

}  // namespace tamberlyne::design::gtk
