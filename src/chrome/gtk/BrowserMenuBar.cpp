/*
 * Builds a menu model of File, View, Tab and Help submenus. Each item names an "app." action from
 * the command specs, so activation and enabled state come from those actions. Sections are built
 * from lists of commands. The close section and the Help section are kept so the close item can be
 * swapped when its title changes, and so callers can append items.
 */
#include "chrome/gtk/BrowserMenuBar.h"

namespace tamberlyne::chrome::gtk {

using C = BrowserCommand;

BrowserMenuBar::BrowserMenuBar(BrowserCommands& commands) : commands_(commands) {
  // Each listed section becomes a separated group inside one submenu.
  auto menu = [this](const char* title, std::initializer_list<Glib::RefPtr<Gio::Menu>> sections) {
    auto submenu = Gio::Menu::create();
    for (const auto& s : sections) submenu->append_section(s);
    menuBar_->append_submenu(title, submenu);
  };
  // The title is stored so that later changes can be compared against it.
  closeTitle_ = commands_.title(C::closeTabOrWindow);
  closeSection_ = section({C::closeTabOrWindow});
  // applicationSection_ is still empty here; callers fill it through applicationSection().
  menu("File", {section({C::newTab, C::reopenLastClosedTab, C::duplicateTab}), closeSection_, applicationSection_});
  menu("View", {section({C::reloadTab, C::reloadAllTabs}), section({C::back, C::forward}),
                section({C::zoomIn, C::zoomOut, C::actualSize}),
                section({C::focusAddressBar, C::takeScreenshot, C::burnIPAndReload})});
  menu("Tab", {section({C::nextTab, C::previousTab}),
               section({switchToTab(1), switchToTab(2), switchToTab(3), switchToTab(4), switchToTab(5),
                        switchToTab(6), switchToTab(7), switchToTab(8)}),
               section({C::switchToLastTab})});
  aboutSection_ = section({C::about});
  menu("Help", {aboutSection_});
  // Every change announced by the commands checks the title, but only a different title replaces
  // the item.
  changedConnection_ = commands_.changed().connect([this] { updateCloseTitle(); });
}

Glib::RefPtr<Gio::MenuItem> BrowserMenuBar::item(BrowserCommand command) const {
  const auto& spec = specFor(command);
  // Detailed action names take the form "app." plus the spec's actionName, matching the
  // application-level actions.
  auto item = Gio::MenuItem::create(commands_.title(command), "app." + spec.actionName);
  return item;
}

Glib::RefPtr<Gio::Menu> BrowserMenuBar::section(std::initializer_list<BrowserCommand> commands) const {
  auto menu = Gio::Menu::create();
  for (auto command : commands) menu->append_item(item(command));
  return menu;
}

void BrowserMenuBar::updateCloseTitle() {
  auto title = commands_.title(C::closeTabOrWindow);
  if (title == closeTitle_) return;
  // Menu items are fixed once added: the item is replaced.
  closeTitle_ = std::move(title);
  // The close item is the only item in its section, so it is always at index 0.
  closeSection_->remove(0);
  closeSection_->insert_item(0, item(C::closeTabOrWindow));
}

}  // namespace tamberlyne::chrome::gtk
