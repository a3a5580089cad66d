#pragma once
#include <gtkmm.h>

#include <memory>
#include <string>

#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "chrome/gtk/BrowserTabsStripView.h"
#include "core/ScopedConnection.h"
#include "design/ColorScheme.h"
#include "design/ThemeManager.h"

namespace tamberlyne::chrome::gtk {

// The tab strip in a browser window's title bar: 56 points tall, the 44-point strip inside with 6 above and below, no
// background of its own. Added to a header bar, it spans it: the strip runs from the window's leading edge to the
// window buttons, which the accessory carries at its ends. The pills take the theme manager's palette at every change
// (a settings preview recolours them at once); a new appearance identity (a commit or a cancelled preview) rebuilds
// the strip.
class BrowserTabStripTitlebarAccessory : public Gtk::Box {
 public:
  BrowserTabStripTitlebarAccessory(const std::shared_ptr<browser::BrowserWindowState>& state,
                                   design::ThemeManager& themeManager, browser::SessionManager& sessionManager,
                                   design::ColorScheme resolvedColorScheme);
  ~BrowserTabStripTitlebarAccessory() override;

  BrowserTabsStripView& strip() { return *strip_; }

  // Makes the accessory `headerBar`'s title widget across its whole width. A header bar centres its title widget
  // between what it holds at its sides, which would take the width of the window buttons from both ends of the strip:
  // so the header bar's own buttons give way to the same buttons at the accessory's ends, and the header bar keeps no
  // padding or spacing of its own around it.
  void addTo(Gtk::HeaderBar& headerBar);

 private:
  void build();

  std::weak_ptr<browser::BrowserWindowState> state_;
  design::ThemeManager& themeManager_;
  browser::SessionManager& sessionManager_;
  design::ColorScheme resolvedColorScheme_;
  BrowserTabsStripView* strip_ = nullptr;  // managed, our child
  std::string identity_;
  core::ScopedConnection appearanceConnection_;
};

}  // namespace tamberlyne::chrome::gtk
