#pragma once
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "browser/BrowserWindowState.h"
#include "chrome/BrowserMenuBuilder.h"
#include "chrome/gtk/BrowserAddressBarView.h"
#include "chrome/gtk/BrowserMoreMenuView.h"
#include "chrome/gtk/BrowserToolbarView.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome::gtk {

// The toolbar row above the web view: the navigation group and the address bar of the selected tab (without one,
// back, forward and reload and no address bar), the connection badge, the trailing actions and the "More" menu. It
// reports actions, "More" rows and duplicate counts; the only thing it does itself is open the duplicate popover.
// Holds the window state weakly.
class BrowserChromeView : public Gtk::Box {
 public:
  struct Callbacks {
    std::function<void(BrowserToolbarAction)> onToolbarAction;
    std::function<void(BrowserMoreMenuItem)> onMoreMenuSelect;
    std::function<void(std::int64_t)> onDuplicateTabs;
  };

  BrowserChromeView(const std::shared_ptr<browser::BrowserWindowState>& state, BrowserMenuBuilder menu,
                    Callbacks callbacks, std::vector<std::int64_t> duplicateCounts);

  BrowserToolbarView& leadingGroup() { return *leading_; }
  BrowserToolbarView& trailingGroup() { return *trailing_; }
  // Shown only while a tab is selected.
  BrowserAddressBarView& addressBar() { return *addressBar_; }
  BrowserConnectionBadgeView& badge() { return *badge_; }
  BrowserMoreMenuView& moreMenu() { return *more_; }

 private:
  void syncSelection();
  void syncLeading();

  std::weak_ptr<browser::BrowserWindowState> state_;
  BrowserMenuBuilder menu_;
  Callbacks callbacks_;
  BrowserToolbarView* leading_;
  BrowserAddressBarView* addressBar_;
  BrowserConnectionBadgeView* badge_;
  BrowserToolbarView* trailing_;
  BrowserMoreMenuView* more_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection focusConnection_;
  core::ScopedConnection loadingConnection_;
};

}  // namespace tamberlyne::chrome::gtk
