#pragma once
#include <gtkmm.h>

#include <vector>

#include "core/ScopedConnection.h"
#include "design/gtk/InfoAlertChrome.h"
#include "design/gtk/TamberlyneAppButton.h"
#include "updates/ForceUpdateGate.h"

namespace tamberlyne::updates::gtk {

// What a window shows instead of its content while the forced-update gate is up: a dark scrim over the whole
// window, taking every click, with a card that names the running and the required version and offers "Update Now",
// "Download manually" (only with a download address) and "Quit Tamberlyne" (which quits without asking). Shows
// nothing while the gate is down; follows every change of the gate. Used by the launcher's and the browser's roots.
class ForceUpdateBlockingOverlay : public Gtk::Overlay {
 public:
  explicit ForceUpdateBlockingOverlay(ForceUpdateGate& gate);

  Gtk::Label& currentLine() { return current_; }
  Gtk::Label& requiredLine() { return required_; }
  design::gtk::TamberlyneAppButton& updateNowButton() { return updateNow_; }
  design::gtk::TamberlyneAppButton& downloadButton() { return download_; }
  design::gtk::TamberlyneAppButton& quitButton() { return quit_; }

  // What each button does.
  void updateNow();
  void downloadManually();
  void quit();

 private:
  void refresh();

  ForceUpdateGate& gate_;
  Gtk::Box scrim_;
  design::gtk::InfoAlertChrome card_{380, 440};
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 18};
  Gtk::Image icon_;
  Gtk::Box texts_{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label title_;
  Gtk::Label message_;
  Gtk::Box versions_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label current_;
  Gtk::Label required_;
  Gtk::Box buttons_{Gtk::Orientation::VERTICAL, 12};
  design::gtk::TamberlyneAppButton updateNow_;
  design::gtk::TamberlyneAppButton download_;
  design::gtk::TamberlyneAppButton quit_;
  std::vector<core::ScopedConnection> connections_;
};

}  // namespace tamberlyne::updates::gtk
