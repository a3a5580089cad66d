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

// The tab strip as the title widget of a browser window's header bar: 56 points tall, the 44-point strip inside with
// 6 above and below, no background of its own. The pills take the theme manager's palette at every change (a
// settings preview recolours them at once); a new appearance identity (a commit or a cancelled preview) rebuilds
// the strip.
class BrowserTabStripTitlebarAccessory : public Gtk::Box {
 public:
  BrowserTabStripTitlebarAccessory(const std::shared_ptr<browser::BrowserWindowState>& state,
                                   design::ThemeManager& themeManager, browser::SessionManager& sessionManager,
                                   design::ColorScheme resolvedColorScheme);
  ~BrowserTabStripTitlebarAccessory() override;

  BrowserTabsStripView& strip() { return *strip_; }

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
