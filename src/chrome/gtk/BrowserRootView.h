#pragma once
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "browser/gtk/TabRefusalBanner.h"
#include "browser/gtk/WebViewContainer.h"
#include "chrome/BrowserMenuBuilder.h"
#include "chrome/BrowserRootViewModel.h"
#include "chrome/gtk/BrowserChromeView.h"
#include "chrome/gtk/NavigationErrorOverlay.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome::gtk {

// The content of a browser window: the toolbar row above the selected tab's web view, with the tab's error page laid
// over the web view while the tab has a failure. Registers its window state as the active one while its window is
// mapped (so the menu commands act on the window shown last, even while something else covers this content) and
// unregisters when the window goes.
//
// Ownership: the root view owns the window state (shared with the active-state provider while registered); the
// window owns the root view. Dropping the root view gives back the tabs' session slots and proxies.
class BrowserRootView : public Gtk::Box {
 public:
  struct Options {
    chrome::BrowserMenuBuilder menu;
    std::vector<std::int64_t> duplicateTabCounts;
    chrome::BrowserRootViewModel::Links links = chrome::BrowserRootViewModel::Links::shared();
  };

  // `widgets`: the engine that made the state's web views.
  BrowserRootView(std::shared_ptr<browser::BrowserWindowState> state, const browser::gtk::WebViewWidgets& widgets,
                  browser::SessionManager& sessionManager, Options options);
  ~BrowserRootView() override;

  const std::shared_ptr<browser::BrowserWindowState>& state() const { return state_; }
  chrome::BrowserRootViewModel& model() { return model_; }
  browser::gtk::WebViewContainer& webViewContainer() { return *container_; }
  chrome::gtk::BrowserChromeView& chrome() { return *chrome_; }
  chrome::gtk::NavigationErrorOverlay& errorOverlay() { return errorOverlay_; }
  browser::gtk::NavigationErrorView& errorView() { return errorOverlay_.page(); }
  browser::gtk::TabRefusalBanner& refusalBanner() { return refusalBanner_; }
  bool showsErrorPage() const { return errorOverlay_.showsPage(); }

  void registerActiveWindowState();
  void unregisterActiveWindowState();

 private:
  void followSelectedTab();
  void showFailure(bool failureChanged);
  void resignWebViewFocus(browser::TabModel& tab);
  void followWindow();

  std::shared_ptr<browser::BrowserWindowState> state_;
  chrome::BrowserRootViewModel model_;
  std::unique_ptr<browser::gtk::WebViewContainer> container_;
  chrome::gtk::BrowserChromeView* chrome_;  // managed, a child
  Gtk::Overlay tabArea_;
  chrome::gtk::NavigationErrorOverlay errorOverlay_;
  browser::gtk::TabRefusalBanner refusalBanner_;
  std::weak_ptr<browser::TabModel> shownTab_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection failureConnection_;
  core::ScopedConnection loadingConnection_;
  sigc::connection rootConnection_;
  sigc::connection windowMapConnection_;
  sigc::connection windowUnmapConnection_;
};

}  // namespace tamberlyne::chrome::gtk
