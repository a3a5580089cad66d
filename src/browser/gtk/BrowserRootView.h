#pragma once
#include <gtkmm.h>

#include <memory>

#include "browser/BrowserWindowState.h"
#include "browser/gtk/WebViewContainer.h"

namespace tamberlyne::browser::gtk {

// The content of a browser window: the chrome above the selected tab's web view. Registers its window state as the
// active one while it is mapped, so the menu commands act on the window shown last, and unregisters when it goes.
//
// Ownership: the root view owns the window state (shared with the active-state provider while registered); the
// window owns the root view. Dropping the root view gives back the tabs' session slots and proxies.
class BrowserRootView : public Gtk::Box {
 public:
  explicit BrowserRootView(std::shared_ptr<BrowserWindowState> state);
  ~BrowserRootView() override;

  const std::shared_ptr<BrowserWindowState>& state() const { return state_; }
  WebViewContainer& webViewContainer() { return *container_; }

  void registerActiveWindowState();
  void unregisterActiveWindowState();
  // A page's request for a new window becomes a tab (dropped when no session slot is free).
  void openInNewTab(const Url& url);

 private:
  std::shared_ptr<BrowserWindowState> state_;
  std::unique_ptr<WebViewContainer> container_;
  Gtk::Overlay tabArea_;
};

}  // namespace tamberlyne::browser::gtk
