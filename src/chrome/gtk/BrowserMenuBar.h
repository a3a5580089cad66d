#pragma once
#include <gtkmm.h>

#include <string>

#include "chrome/BrowserCommands.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome::gtk {

// The menu bar over the browser commands' actions: File, View, Tab and Help. Help holds "About Tamberlyne" and,
// right after it, the items the caller adds there ("Check for Updates…"). The close item's title follows the
// commands ("Close Tab" / "Close Window").
class BrowserMenuBar {
 public:
  explicit BrowserMenuBar(BrowserCommands& commands);

  const Glib::RefPtr<Gio::Menu>& model() const { return menuBar_; }
  // The File menu's last section, for the application's own items (settings, quit).
  const Glib::RefPtr<Gio::Menu>& applicationSection() const { return applicationSection_; }
  // The Help menu's section that begins with "About Tamberlyne".
  const Glib::RefPtr<Gio::Menu>& aboutSection() const { return aboutSection_; }

  // Browser windows show the menu bar; other windows keep only the accelerators.
  static void showOn(Gtk::ApplicationWindow& window) { window.set_show_menubar(true); }

 private:
  Glib::RefPtr<Gio::Menu> section(std::initializer_list<BrowserCommand> commands) const;
  Glib::RefPtr<Gio::MenuItem> item(BrowserCommand command) const;
  void updateCloseTitle();

  BrowserCommands& commands_;
  Glib::RefPtr<Gio::Menu> menuBar_ = Gio::Menu::create();
  Glib::RefPtr<Gio::Menu> closeSection_;
  Glib::RefPtr<Gio::Menu> applicationSection_ = Gio::Menu::create();
  Glib::RefPtr<Gio::Menu> aboutSection_;
  std::string closeTitle_;
  core::ScopedConnection changedConnection_;
};

}  // namespace tamberlyne::chrome::gtk
