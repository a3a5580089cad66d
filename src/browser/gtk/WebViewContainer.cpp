/*
 * Keeps a GtkStack of web-view widgets in step with the window state. Observers on the tab list
 * and the selection drive syncTabs and showSelected. host adds each tab's widget as a named stack
 * page and re-hosts the tab when its web view is replaced. showSelected shows the selected page
 * and, once per web-view ID, runs makeStep, which wires the new-tab callback and posts the tab's
 * owed load. The dark palette follows a CSS class on the window that holds the stack.
 */
#include "browser/gtk/WebViewContainer.h"

#include "browser/TabNavigationDelegate.h"
#include "core/ExceptionBoundary.h"
#include "core/MainLoop.h"
#include "design/StyleSheet.h"

namespace tamberlyne::browser::gtk {

WebViewContainer::WebViewContainer(const WebViewWidgets& widgets, const std::shared_ptr<BrowserWindowState>& state,
                                   OpenInNewTab onOpenInNewTab)
    : widgets_(widgets),
      state_(state),
      onOpenInNewTab_(std::move(onOpenInNewTab)),
      stack_(core::GObjectPtr<GtkWidget>::adoptFloating(gtk_stack_new())) {
  gtk_widget_set_hexpand(stack_.get(), TRUE);
  gtk_widget_set_vexpand(stack_.get(), TRUE);
  // Where the selected tab's page shows, as assistive technologies name it.
  gtk_accessible_update_property(GTK_ACCESSIBLE(stack_.get()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Page", -1);
  // The observers capture `this`, so the destructor must disconnect them before members go.
  tabsConnection_ = state->tabs.observe([this](const BrowserWindowState::Tabs&) { syncTabs(); });
  selectionConnection_ = state->selectedTabID.observe([this](const std::optional<core::Uuid>&) { showSelected(); });
  rootHandler_ = g_signal_connect_swapped(
      stack_.get(), "notify::root",
      G_CALLBACK(core::guardedCallback([](WebViewContainer* self) { self->followWindow(); })), this);
  // The observers only fire on later changes, so the current window, palette and tabs are picked
  // up here once.
  followWindow();
  syncTabs();
}

WebViewContainer::~WebViewContainer() {
  tabsConnection_.disconnect();
  selectionConnection_.disconnect();
  g_signal_handler_disconnect(stack_.get(), rootHandler_);
  if (paletteWindow_ && GTK_WIDGET(gtk_widget_get_root(stack_.get())) == paletteWindow_)
    g_signal_handler_disconnect(paletteWindow_, paletteHandler_);
  while (!hosted_.empty()) unhost(hosted_.begin()->first);
}

GtkWidget* WebViewContainer::hostedWidget(const core::Uuid& tabID) const {
  const auto found = hosted_.find(tabID);
  return found == hosted_.end() ? nullptr : found->second.widget.get();
}

void WebViewContainer::followWindow() {
  // The palette is the window's: its root class changes with every commit and preview of the appearance.
  if (paletteWindow_) g_signal_handler_disconnect(paletteWindow_, paletteHandler_);
  GtkRoot* root = gtk_widget_get_root(stack_.get());
  paletteWindow_ = root ? GTK_WIDGET(root) : nullptr;
  paletteHandler_ = 0;
  if (paletteWindow_) {
    auto changed = core::guardedCallback([](WebViewContainer* self) { self->followPalette(); });
    paletteHandler_ = g_signal_connect_swapped(paletteWindow_, "notify::css-classes", G_CALLBACK(changed), this);
  }
  followPalette();
}

void WebViewContainer::followPalette() {
  const std::string darkClass(design::StyleSheet::kDarkClass);
  const bool dark = paletteWindow_ && gtk_widget_has_css_class(paletteWindow_, darkClass.c_str());
  // Returns early when the class list changed but darkness did not, so views are not touched on
  // unrelated class changes.
  if (dark == darkPalette_) return;
  darkPalette_ = dark;
  auto state = state_.lock();
  if (!state) return;
  // This reaches only tabs open now; tabs hosted later get darkPalette_ in host.
  for (const auto& tab : state->tabs.get()) tab->webView().setShownInDarkPalette(dark);
}

void WebViewContainer::syncTabs() {
  auto state = state_.lock();
  if (!state) return;
  const auto& tabs = state->tabs.get();
  for (auto it = hosted_.begin(); it != hosted_.end();) {
    const auto id = it->first;
    // The iterator moves on before unhost, because unhost erases the entry and would invalidate
    // it.
    ++it;
    const bool open = std::any_of(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab->id() == id; });
    if (!open) unhost(id);
  }
  for (const auto& tab : tabs)
    if (!hosted_.count(tab->id())) host(tab);
  showSelected();
}

void WebViewContainer::host(const std::shared_ptr<TabModel>& tab) {
  tab->webView().setShownInDarkPalette(darkPalette_);
  // A view without a widget still gets its deferred loads.
  GtkWidget* widget = widgets_.widgetFor(tab->webView());
  if (widget) {
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_stack_add_named(GTK_STACK(stack_.get()), widget, tab->webViewID.get().toString().c_str());
  }
  // The extra reference keeps the widget alive for unhost after its tab is gone; a null widget
  // gets no stack page but is still hosted.
  Hosted hosted{tab->webViewID.get(), core::GObjectPtr<GtkWidget>::retain(widget), {}};
  // A burn replaces the web view: swap the page, and load the pending address if the tab is the one shown.
  hosted.webViewIDConnection = tab->webViewID.observe([this, id = tab->id()](const core::Uuid&) {
    auto state = state_.lock();
    if (!state) return;
    for (const auto& open : state->tabs.get()) {
      if (open->id() != id) continue;
      // unhost clears shownWebViewID_ when the old view was shown, so showSelected treats the new
      // view as unshown and runs makeStep for it.
      unhost(id);
      host(open);
      showSelected();
      return;
    }
  });
  hosted_.emplace(tab->id(), std::move(hosted));
}

void WebViewContainer::unhost(const core::Uuid& tabID) {
  const auto found = hosted_.find(tabID);
  if (found == hosted_.end()) return;
  GtkWidget* widget = found->second.widget.get();
  if (widget && gtk_widget_get_parent(widget) == stack_.get()) gtk_stack_remove(GTK_STACK(stack_.get()), widget);
  if (shownWebViewID_ == found->second.webViewID) shownWebViewID_.reset();
  hosted_.erase(found);
}

void WebViewContainer::showSelected() {
  auto state = state_.lock();
  if (!state) return;
  TabModel* selected = state->selectedTab();
  if (!selected) return;
  const auto found = hosted_.find(selected->id());
  if (found == hosted_.end()) return;
  if (GtkWidget* widget = found->second.widget.get()) gtk_stack_set_visible_child(GTK_STACK(stack_.get()), widget);
  // Keyed by web-view ID, not tab. Reselecting a tab with view A skips makeStep, but after a burn
  // swaps in view B the IDs differ and makeStep runs again.
  if (shownWebViewID_ == found->second.webViewID) return;  // already shown: nothing to make again
  shownWebViewID_ = found->second.webViewID;
  makeStep(*selected);
}

void WebViewContainer::makeStep(TabModel& tab) {
  auto state = state_.lock();
  std::shared_ptr<TabModel> shared;
  // Finds the shared_ptr that owns this tab so the posted task can hold it weakly; a tab no longer
  // in the list gets nothing.
  for (const auto& open : state->tabs.get())
    if (open.get() == &tab) shared = open;
  if (!shared) return;
  tab.navigationDelegate().setOnOpenInNewTab(onOpenInNewTab_);
  // The load runs on the next main-loop turn, after the selection change has settled.
  if (auto url = tab.takeLoadOnShow())
    core::mainLoop().post([weak = std::weak_ptr<TabModel>(shared), webViewID = tab.webViewID.get(), url = *url] {
      // If the tab closed before this turn, the lock fails and nothing loads; the captured
      // web-view ID goes along to runDeferredLoad.
      if (auto tab = weak.lock()) tab->runDeferredLoad(webViewID, url);
    });
}

}  // namespace tamberlyne::browser::gtk
