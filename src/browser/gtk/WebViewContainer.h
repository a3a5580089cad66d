#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

#include "browser/BrowserWindowState.h"
#include "browser/gtk/WebViewWidgets.h"
#include "core/GObjectPtr.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::browser::gtk {

// Hosts the web views of a window's tabs: one stack page per tab, the selected tab's page visible. Every web view
// stays parented, so background pages stay realised and no WebKitWebView is ever moved between parents.
//
// When a tab is shown (selected, or its web view replaced while selected) the container points the tab's new-window
// callback at `onOpenInNewTab` and runs the load the tab still owes (`TabModel::takeLoadOnShow`) on the next
// main-loop turn.
//
// The web views learn which palette the window shows (its root class) and follow it as it changes.
//
// Ownership: the window's root view owns the container; the container holds the window state weakly and one extra
// reference to each hosted web-view widget, so a closed tab's widget leaves the stack even after its tab is gone.
// The widgets come from the engine that made the views, which outlives every window.
class WebViewContainer {
 public:
  using OpenInNewTab = std::function<void(const Url&)>;

  WebViewContainer(const WebViewWidgets& widgets, const std::shared_ptr<BrowserWindowState>& state,
                   OpenInNewTab onOpenInNewTab);
  ~WebViewContainer();
  WebViewContainer(const WebViewContainer&) = delete;
  WebViewContainer& operator=(const WebViewContainer&) = delete;

  GtkWidget* widget() const { return stack_.get(); }
  // The widget that shows the tab now (for tests and focus handling); null when the tab is not hosted.
  GtkWidget* hostedWidget(const core::Uuid& tabID) const;

 private:
  struct Hosted {
    core::Uuid webViewID;
    core::GObjectPtr<GtkWidget> widget;
    core::ScopedConnection webViewIDConnection;
  };

  void syncTabs();
  void host(const std::shared_ptr<TabModel>& tab);
  void unhost(const core::Uuid& tabID);
  void showSelected();
  void makeStep(TabModel& tab);
  void followWindow();
  void followPalette();

  const WebViewWidgets& widgets_;
  std::weak_ptr<BrowserWindowState> state_;
  OpenInNewTab onOpenInNewTab_;
  core::GObjectPtr<GtkWidget> stack_;
  std::map<core::Uuid, Hosted> hosted_;
  std::optional<core::Uuid> shownWebViewID_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection selectionConnection_;
  gulong rootHandler_ = 0;
  // The window the stack is in, while it is: it leaves the stack before it goes.
  GtkWidget* paletteWindow_ = nullptr;
  gulong paletteHandler_ = 0;
  bool darkPalette_ = false;
};

}  // namespace tamberlyne::browser::gtk
