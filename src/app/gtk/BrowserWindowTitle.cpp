/*
 * Keeps the window title on the selected tab's title by switching its title subscription whenever
 * the selection or the tab list changes. The state is held weakly.
 */
#include "app/gtk/BrowserWindowTitle.h"

namespace tamberlyne::app {

BrowserWindowTitle::BrowserWindowTitle(Gtk::Window& window, const std::shared_ptr<browser::BrowserWindowState>& state)
    : window_(window), state_(state) {
  selectionConnection_ = state->selectedTabID.observe([this](const auto&) { followSelection(); });
  tabsConnection_ = state->tabs.observe([this](const auto&) { followSelection(); });
  followSelection();
}

void BrowserWindowTitle::followSelection() {
  auto state = state_.lock();
  browser::TabModel* tab = state ? state->selectedTab() : nullptr;
  // Assigning replaces the previous tab's connection, so only the selected tab's title is
  // followed.
  titleConnection_ = tab ? tab->title.observe([this](const std::string& title) {
    window_.set_title(title.empty() ? kNoTabTitle : title);
  })
                         : core::ScopedConnection();
  // With no state, no selected tab or an empty title, the window shows kNoTabTitle.
  const std::string title = tab ? tab->title.get() : std::string();
  window_.set_title(title.empty() ? kNoTabTitle : title);
}

}  // namespace tamberlyne::app
