#pragma once
#include <gtkmm.h>

#include <map>
#include <vector>

#include "chrome/BrowserCommands.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome::gtk {

// One application action per browser command, with its accelerators; each action's enabled state (and with it
// its accelerator) is set again whenever the commands announce a change. Also tells the commands when the key
// window may have changed, for "Close Window".
class BrowserCommandActions {
 public:
  BrowserCommandActions(Glib::RefPtr<Gtk::Application> application, BrowserCommands& commands);
  ~BrowserCommandActions();
  BrowserCommandActions(const BrowserCommandActions&) = delete;
  BrowserCommandActions& operator=(const BrowserCommandActions&) = delete;

  Glib::RefPtr<Gio::SimpleAction> action(BrowserCommand command) const;

  // The visible window of the application that had the focus last, or none.
  static Gtk::Window* keyWindow(const Glib::RefPtr<Gtk::Application>& application);
  // How many windows are watched for showing and hiding: the application's windows, no more (for tests).
  std::size_t watchedWindowCount() const { return visibilityConnections_.size(); }

 private:
  void refresh();
  void watchWindow(Gtk::Window& window);

  Glib::RefPtr<Gtk::Application> application_;
  BrowserCommands& commands_;
  std::map<BrowserCommand, Glib::RefPtr<Gio::SimpleAction>> actions_;
  core::ScopedConnection changedConnection_;
  std::vector<core::ScopedConnection> windowConnections_;
  // One per window of the application, dropped when the window leaves it (the settings window is made anew at each
  // opening).
  std::map<GtkWindow*, core::ScopedConnection> visibilityConnections_;
};

}  // namespace tamberlyne::chrome::gtk
