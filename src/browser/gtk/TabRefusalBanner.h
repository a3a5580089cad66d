#pragma once
#include <gtkmm.h>

#include <memory>

#include "browser/BrowserWindowState.h"
#include "core/ScopedConnection.h"
#include "design/gtk/RefusalNotice.h"

namespace tamberlyne::browser::gtk {

// Shows why the window's last action did less than asked (`BrowserWindowState::tabRefusalReason`) at the top of the
// tab area, where the new tab, the burned page or the copies would have shown, until the next action in the window.
// Observes the window state, which the root view owns.
class TabRefusalBanner : public design::gtk::RefusalNotice {
 public:
  explicit TabRefusalBanner(const std::shared_ptr<BrowserWindowState>& state);

 private:
  core::ScopedConnection reasonConnection_;
};

}  // namespace tamberlyne::browser::gtk
