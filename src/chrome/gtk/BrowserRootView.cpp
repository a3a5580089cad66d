/*
 * Stacks the toolbar row above an overlay that holds the web view container, the error overlay and
 * the refusal banner, and routes toolbar callbacks into the view model. While the selection or the
 * tab list changes, followSelectedTab rebinds the failure and loading observers to the selected
 * tab. showFailure shows or hides the error page, mirrors loading as retrying, hides the web view
 * from assistive technologies and releases focus inside the page when a new failure arrives.
 * followWindow tracks the root window and keeps the state registered as active while that window
 * is mapped.
 */
#include "chrome/gtk/BrowserRootView.h"

#include "browser/ActiveBrowserStateProvider.h"

namespace tamberlyne::chrome::gtk {

BrowserRootView::BrowserRootView(std::shared_ptr<browser::BrowserWindowState> state,
                                 const browser::gtk::WebViewWidgets& widgets, browser::SessionManager& sessionManager,
                                 Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::move(state)),
      model_(state_, sessionManager, std::move(options.links)),
      errorOverlay_([this] {
        // The tab is looked up when the retry is clicked, so the retry reloads whichever tab is
        // shown then, or does nothing if there is none.
        if (auto tab = shownTab_.lock()) tab->reload();
      }),
      refusalBanner_(state_) {
  add_css_class("tb-browser-root");
  set_hexpand(true);
  set_vexpand(true);

  chrome_ = Gtk::make_managed<chrome::gtk::BrowserChromeView>(
      state_, std::move(options.menu),
      chrome::gtk::BrowserChromeView::Callbacks{
          [this](chrome::BrowserToolbarAction action) { model_.handleToolbarAction(action); },
          [this](chrome::BrowserMoreMenuItem item) { model_.handleMoreMenuItem(item); },
          [this](std::int64_t count) { model_.duplicateTabs(count); }},
      std::move(options.duplicateTabCounts));

  // The tabs' delegates keep this callback: it must not reach a root view that is gone.
  container_ = std::make_unique<browser::gtk::WebViewContainer>(
      widgets, state_, [weak = std::weak_ptr<browser::BrowserWindowState>(state_)](const browser::Url& url) {
        // The tab is only added while the state is still alive.
        if (auto state = weak.lock()) state->addTab(url);
      });
  tabArea_.set_hexpand(true);
  tabArea_.set_vexpand(true);
  tabArea_.set_child(*Glib::wrap(container_->widget()));
  tabArea_.add_overlay(errorOverlay_);
  // The banner is added after the error overlay, so it is stacked above it.
  tabArea_.add_overlay(refusalBanner_);

  append(*chrome_);
  append(tabArea_);

  selectionConnection_ = state_->selectedTabID.observe([this](const std::optional<core::Uuid>&) {
    followSelectedTab();
  });
  tabsConnection_ = state_->tabs.observe([this](const browser::BrowserWindowState::Tabs&) { followSelectedTab(); });
  followSelectedTab();

  // Registration follows the window, not this view: a window whose content is covered (by the forced-update
  // overlay) is still the active one.
  rootConnection_ = property_root().signal_changed().connect([this] { followWindow(); });
  // This initial call covers a view that is already inside a window.
  followWindow();
}

BrowserRootView::~BrowserRootView() {
  // Signals are disconnected before unregistering, so a map or unmap during teardown cannot
  // register the state again.
  rootConnection_.disconnect();
  windowMapConnection_.disconnect();
  windowUnmapConnection_.disconnect();
  unregisterActiveWindowState();
  tabArea_.unset_child();
}

void BrowserRootView::followWindow() {
  // The handlers for the previous window are dropped first, so a view moved to another window no
  // longer follows the old one.
  windowMapConnection_.disconnect();
  windowUnmapConnection_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) {
    unregisterActiveWindowState();
    return;
  }
  windowMapConnection_ = window->signal_map().connect([this] { registerActiveWindowState(); });
  windowUnmapConnection_ = window->signal_unmap().connect([this] { unregisterActiveWindowState(); });
  // A window that is already mapped will not emit map again, so the state is registered now.
  if (window->get_mapped()) registerActiveWindowState();
}

void BrowserRootView::registerActiveWindowState() {
  browser::ActiveBrowserStateProvider::shared().registerState(state_);
}

void BrowserRootView::unregisterActiveWindowState() {
  browser::ActiveBrowserStateProvider::shared().unregisterState(state_.get());
}

void BrowserRootView::followSelectedTab() {
  std::shared_ptr<browser::TabModel> selected;
  for (const auto& tab : state_->tabs.get())
    if (state_->selectedTabID.get() == tab->id()) selected = tab;
  shownTab_ = selected;
  using Failure = std::optional<browser::TabNavigationFailure>;
  // A change in failure calls showFailure(true), which may take focus out of the page.
  failureConnection_ = selected ? selected->navigationFailure.observe([this](const Failure&) { showFailure(true); })
                                : core::ScopedConnection();
  loadingConnection_ = selected
                           ? selected->isLoading.observe([this](bool loading) { errorOverlay_.setRetrying(loading); })
                           : core::ScopedConnection();
  // Here the failure did not change: switching to a tab that has already failed shows its error
  // page but leaves focus alone.
  showFailure(false);
}

void BrowserRootView::showFailure(bool failureChanged) {
  auto tab = shownTab_.lock();
  const auto failure = tab ? tab->navigationFailure.get() : std::nullopt;
  // The second argument tells the error presentation whether the tab's proxy is not local.
  errorOverlay_.show(failure ? std::optional(browser::errorPresentation(*failure, !tab->proxyType().isLocal()))
                             : std::nullopt);
  if (failure) errorOverlay_.setRetrying(tab->isLoading.get());
  // The page beneath the error page is hidden from assistive technologies while it is covered.
  gtk_accessible_update_state(GTK_ACCESSIBLE(container_->widget()), GTK_ACCESSIBLE_STATE_HIDDEN,
                              failure.has_value() ? TRUE : FALSE, -1);
  // Focus is only released when a failure has just arrived and is present.
  if (failureChanged && failure && tab) resignWebViewFocus(*tab);
}

void BrowserRootView::resignWebViewFocus(browser::TabModel& tab) {
  // The container may host no widget for this tab, in which case nothing is done.
  GtkWidget* webView = container_->hostedWidget(tab.id());
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!webView || !window) return;
  // Only focus inside the page is released; focus in the address bar or elsewhere stays where it is.
  Gtk::Widget* focus = window->get_focus();
  // Example: if focus is on a widget inside the web view, or on the web view itself, the window's
  // focus is unset. If focus is in the address bar, it is kept.
  if (focus && (focus->gobj() == webView || gtk_widget_is_ancestor(focus->gobj(), webView))) window->unset_focus();
}

}  // namespace tamberlyne::chrome::gtk
