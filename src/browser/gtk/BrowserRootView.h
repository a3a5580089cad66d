#pragma once
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "browser/gtk/NavigationErrorView.h"
#include "browser/gtk/TabRefusalBanner.h"
#include "browser/gtk/WebViewContainer.h"
#include "chrome/BrowserMenuBuilder.h"
#include "chrome/BrowserRootViewModel.h"
#include "chrome/gtk/BrowserChromeView.h"
#include "core/ScopedConnection.h"
#include "updates/ForceUpdateGate.h"
#include "updates/gtk/ForceUpdateBlockingOverlay.h"

namespace tamberlyne::browser::gtk {

// The content of a browser window: the toolbar row above the selected tab's web view, with the tab's error page laid
// over the web view while the tab has a failure; or, while the forced-update gate is up, the forced-update overlay
// instead of both. Registers its window state as the active one while it is mapped (so the menu commands act on the
// window shown last) and unregisters when it goes.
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
  BrowserRootView(std::shared_ptr<BrowserWindowState> state, const WebViewWidgets& widgets,
                  SessionManager& sessionManager, updates::ForceUpdateGate& gate, Options options);
  ~BrowserRootView() override;

  const std::shared_ptr<BrowserWindowState>& state() const { return state_; }
  chrome::BrowserRootViewModel& model() { return model_; }
  WebViewContainer& webViewContainer() { return *container_; }
  chrome::gtk::BrowserChromeView& chrome() { return *chrome_; }
  NavigationErrorView& errorView() { return errorView_; }
  TabRefusalBanner& refusalBanner() { return refusalBanner_; }
  bool showsErrorPage() const { return errorRevealer_.get_reveal_child(); }
  updates::gtk::ForceUpdateBlockingOverlay& forceUpdateOverlay() { return forceUpdateOverlay_; }
  bool showsForceUpdateOverlay() const { return stack_.get_visible_child_name() == "overlay"; }

  void registerActiveWindowState();
  void unregisterActiveWindowState();

 private:
  void followSelectedTab();
  void showFailure(bool failureChanged);
  void resignWebViewFocus(TabModel& tab);
  void followGate();

  std::shared_ptr<BrowserWindowState> state_;
  updates::ForceUpdateGate& gate_;
  chrome::BrowserRootViewModel model_;
  std::unique_ptr<WebViewContainer> container_;
  Gtk::Stack stack_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL};
  chrome::gtk::BrowserChromeView* chrome_;  // managed, in content_
  Gtk::Overlay tabArea_;
  Gtk::Revealer errorRevealer_;
  NavigationErrorView errorView_;
  TabRefusalBanner refusalBanner_;
  updates::gtk::ForceUpdateBlockingOverlay forceUpdateOverlay_;
  std::weak_ptr<TabModel> shownTab_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection failureConnection_;
  core::ScopedConnection loadingConnection_;
  core::ScopedConnection gateConnection_;
};

}  // namespace tamberlyne::browser::gtk
