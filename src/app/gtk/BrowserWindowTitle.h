#pragma once
#include <gtkmm.h>

#include <memory>

#include "browser/BrowserWindowState.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::app {

// Keeps a browser window's title on its selected tab's title ("Tamberlyne" while no tab is selected), so window
// lists and screen readers tell the windows apart. Observes the state, which the window's root view owns; lives no
// longer than the window.
class BrowserWindowTitle {
 public:
  static constexpr const char* kNoTabTitle = "Tamberlyne";

  BrowserWindowTitle(Gtk::Window& window, const std::shared_ptr<browser::BrowserWindowState>& state);

 private:
  void followSelection();

  Gtk::Window& window_;
  std::weak_ptr<browser::BrowserWindowState> state_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection titleConnection_;
};

}  // namespace tamberlyne::app
