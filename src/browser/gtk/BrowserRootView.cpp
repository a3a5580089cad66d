/*
 * Builds a window's content box around the tabs' web view container, and ties the window state to
 * the shared active-state provider while the box is mapped. The constructor gives the container a
 * new-tab callback that holds the state only weakly, places the container's widget in the tab
 * area, and connects map and unmap to registering and unregistering. The destructor unregisters
 * again and detaches the tab area's child.
 */
#include "browser/gtk/BrowserRootView.h"

#include "browser/ActiveBrowserStateProvider.h"

namespace tamberlyne::browser::gtk {

BrowserRootView::BrowserRootView(std::shared_ptr<BrowserWindowState> state)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::move(state)) {
  add_css_class("tb-browser-root");
  set_hexpand(true);
  set_vexpand(true);
  // The tabs' delegates keep this callback: it must not outlive the root view's reach.
  container_ = std::make_unique<WebViewContainer>(state_, [weak = std::weak_ptr<BrowserWindowState>(state_)](
                                                              const Url& url) {
    // Once the window state is gone, a new-tab request from a delegate is dropped.
    if (auto state = weak.lock()) state->addTab(url);
  });
  tabArea_.set_hexpand(true);
  tabArea_.set_vexpand(true);
  tabArea_.set_child(*Glib::wrap(container_->widget()));
  append(tabArea_);
  signal_map().connect([this] { registerActiveWindowState(); });
  signal_unmap().connect([this] { unregisterActiveWindowState(); });
}

BrowserRootView::~BrowserRootView() {
  unregisterActiveWindowState();
  tabArea_.unset_child();
}

void BrowserRootView::registerActiveWindowState() { ActiveBrowserStateProvider::shared().registerState(state_); }

void BrowserRootView::unregisterActiveWindowState() {
  // Unregisters by raw pointer, while registering hands over a shared reference.
  ActiveBrowserStateProvider::shared().unregisterState(state_.get());
}

// Same effect as the container's callback, but through the strong reference.
void BrowserRootView::openInNewTab(const Url& url) { state_->addTab(url); }

}  // namespace tamberlyne::browser::gtk
