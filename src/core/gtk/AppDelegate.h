#pragma once
#include <gtkmm.h>

#include <functional>

#include "core/KeyValueStoring.h"

namespace tamberlyne::core::gtk {

// Decides whether a quit request goes ahead. Every way of quitting comes here: the Quit command, closing the last
// window (which stays open when the user cancels), closing the last tab and the forced-update overlay.
class AppDelegate {
 public:
  // `terminate` ends the application (production: close every window and quit the GApplication).
  AppDelegate(KeyValueStoring& preferences, std::function<void()> terminate);

  // Asks for confirmation when "ConfirmBeforeQuit" is on (the default). With the skip-once flag set it quits at once,
  // even while the question is open (which then goes); any other request meanwhile brings the question forward.
  void applicationShouldTerminate();

  // Makes closing this window, when it is the last visible one, a quit request.
  void watchWindow(Gtk::Window& window);

  // Shows the modal "Quit Tamberlyne?" alert and reports whether "Quit" ended it. Replaceable for tests.
  std::function<void(std::function<void(bool)>)> presentQuitConfirmation;

  // The alert on screen, if any (tests answer it).
  Gtk::MessageDialog* visibleConfirmation() const { return confirmation_.get(); }

 private:
  void showConfirmationDialog(std::function<void(bool)> done);
  bool onCloseRequest(Gtk::Window& window);

  KeyValueStoring& preferences_;
  std::function<void()> terminate_;
  std::unique_ptr<Gtk::MessageDialog> confirmation_;
};

}  // namespace tamberlyne::core::gtk
