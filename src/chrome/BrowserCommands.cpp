/*
 * Keeps the application menu's commands in step with the window state the provider currently
 * offers, and runs them. watchState and watchSelectedTab subscribe to that state's tab list,
 * selection and closed-tab stack, and to the selected tab's back and forward flags. They replace
 * these subscriptions whenever the state or selection changes, and each change emits changed.
 * isEnabled reads the state afresh on every call, and perform checks it first, so a disabled
 * command does nothing.
 */
#include "chrome/BrowserCommands.h"

#include "chrome/PageZoom.h"

namespace tamberlyne::chrome {

using browser::TabModel;

BrowserCommands::BrowserCommands(browser::ActiveBrowserStateProvider& provider, ShortcutsFlagSource& flags,
                                 Environment environment)
    : provider_(provider), flags_(flags), environment_(std::move(environment)) {
  // On a provider change the watches move to the new state before changed fires, so listeners
  // already read the new window.
  providerConnection_ = provider_.current.observe([this](const auto&) {
    watchState();
    changed_.emit();
  });
  flagsConnection_ = flags_.fetched().connect([this] { changed_.emit(); });
  watchState();
}

void BrowserCommands::watchState() {
  watchedState_ = provider_.current.get();
  tabsConnection_ = {};
  selectionConnection_ = {};
  closedTabsConnection_ = {};
  if (watchedState_) {
    // A change of the tab list or the selection can change the selected tab, so both rewatch it
    // before notifying.
    auto onSelectionInput = [this](const auto&) {
      watchSelectedTab();
      changed_.emit();
    };
    tabsConnection_ = watchedState_->tabs.observe(onSelectionInput);
    selectionConnection_ = watchedState_->selectedTabID.observe(onSelectionInput);
    closedTabsConnection_ = watchedState_->closedTabsStack.observe([this](const auto&) { changed_.emit(); });
  }
  watchSelectedTab();
}

void BrowserCommands::watchSelectedTab() {
  watchedTab_ = nullptr;
  if (watchedState_) {
    if (const TabModel* selected = watchedState_->selectedTab()) {
      // selectedTab gives a raw pointer; matching it in the list yields the owning shared_ptr,
      // which keeps the tab alive while its flags are observed.
      for (const auto& tab : watchedState_->tabs.get()) {
        if (tab.get() == selected) watchedTab_ = tab;
      }
    }
  }
  backConnection_ = {};
  forwardConnection_ = {};
  if (watchedTab_) {
    backConnection_ = watchedTab_->canGoBack.observe([this](const bool&) { changed_.emit(); });
    forwardConnection_ = watchedTab_->canGoForward.observe([this](const bool&) { changed_.emit(); });
  }
}

bool BrowserCommands::commandsEnabled() const { return state() && flags_.shortcutsEnabled(); }

std::size_t BrowserCommands::tabCount() const { return state() ? state()->tabs.get().size() : 0; }

bool BrowserCommands::hasTabs() const { return tabCount() > 0; }

std::string BrowserCommands::title(BrowserCommand command) const {
  if (command == BrowserCommand::closeTabOrWindow) return state() ? "Close Tab" : "Close Window";
  return specFor(command).title;
}

bool BrowserCommands::isEnabled(BrowserCommand command) const {
  using C = BrowserCommand;
  // Tab n needs at least n tabs: with three tabs, Switch to Tab 1 to 3 are enabled and 4 to 8 are
  // not.
  if (const int n = numberedTab(command)) return commandsEnabled() && tabCount() >= static_cast<std::size_t>(n);
  switch (command) {
    case C::closeTabOrWindow:
      // Close needs no browser state when an application window is in front, and it ignores the
      // shortcuts switch. An unset hasKeyWindow counts as no window.
      return state() || (environment_.hasKeyWindow && environment_.hasKeyWindow());
    case C::newTab:
      return commandsEnabled();
    case C::reopenLastClosedTab:
      // The dereference runs only after commandsEnabled has proven the state exists.
      return commandsEnabled() && !state()->closedTabsStack.get().empty();
    case C::reloadTab:
      return hasTabs();  // the remote switch does not gate reloading
    case C::back:
    case C::forward: {
      if (!commandsEnabled()) return false;
      const TabModel* tab = state()->selectedTab();
      return tab && (command == C::back ? tab->canGoBack.get() : tab->canGoForward.get());
    }
    case C::nextTab:
    case C::previousTab:
      return commandsEnabled() && tabCount() >= 2;
    case C::about:
      return true;
    default:  // duplicate, reload all, zoom, focus, screenshot, burn, last tab
      return commandsEnabled() && hasTabs();
  }
}

void BrowserCommands::zoomSelectedTab(double (*step)(double)) {
  // Precondition: a state exists, since perform calls this only after isEnabled. step maps the
  // current zoom level to the new one.
  if (TabModel* tab = state()->selectedTab()) tab->webView().setZoomLevel(step(tab->webView().zoomLevel()));
}

void BrowserCommands::perform(BrowserCommand command) {
  using C = BrowserCommand;
  if (!isEnabled(command)) return;
  if (command == C::about) {
    if (environment_.showAbout) environment_.showAbout();
    return;
  }
  if (command == C::closeTabOrWindow && !state()) {
    if (environment_.closeKeyWindow) environment_.closeKeyWindow();
    return;
  }
  // Every other command needs S (isEnabled said so); keep it alive while the command changes it.
  const std::shared_ptr<browser::BrowserWindowState> s = provider_.current.get();
  s->dismissTabRefusal();
  if (const int n = numberedTab(command)) {
    // Numbered commands count from 1 and tab indices from 0: Switch to Tab 1 selects index 0.
    s->selectTab(n - 1);
    return;
  }
  switch (command) {
    case C::closeTabOrWindow:
      // With no selected tab, close does nothing.
      if (const auto id = s->selectedTabID.get()) s->requestCloseTab(*id);
      break;
    case C::newTab:
      s->addTab();
      break;
    case C::reopenLastClosedTab:
      s->reopenLastClosedTab();
      break;
    case C::duplicateTab:
      // The menu asks for one copy; the toolbar path passes its own count.
      s->duplicateActiveTab(1);
      break;
    case C::reloadTab:
      if (TabModel* tab = s->selectedTab()) tab->reload();
      break;
    case C::reloadAllTabs:
      s->reloadAllTabs();
      break;
    case C::back:
      if (TabModel* tab = s->selectedTab(); tab && tab->canGoBack.get()) tab->goBack();
      break;
    case C::forward:
      if (TabModel* tab = s->selectedTab(); tab && tab->canGoForward.get()) tab->goForward();
      break;
    case C::zoomIn:
      zoomSelectedTab(zoomedIn);
      break;
    case C::zoomOut:
      zoomSelectedTab(zoomedOut);
      break;
    case C::actualSize:
      zoomSelectedTab([](double) { return kActualSizeZoom; });
      break;
    case C::focusAddressBar:
      // A fresh token every time, so that each request is a change even when the last one was never taken.
      s->focusAddressBarToken.set(core::Uuid::random());
      break;
    case C::takeScreenshot:
      s->takeScreenshot();
      break;
    case C::burnIPAndReload:
      if (const auto id = s->selectedTabID.get()) s->burnProxyAndReload(*id);
      break;
    case C::nextTab:
      s->selectNextTab();
      break;
    case C::previousTab:
      s->selectPreviousTab();
      break;
    case C::switchToLastTab:
      s->selectLastTab();
      break;
    default:
      break;
  }
}

}  // namespace tamberlyne::chrome
