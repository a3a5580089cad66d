#pragma once
#include <gtkmm.h>

#include <map>
#include <memory>

#include "browser/BrowserWindowState.h"
#include "chrome/Spring.h"
#include "chrome/gtk/BrowserTabPillView.h"
#include "chrome/gtk/FrameTicker.h"
#include "chrome/gtk/TabStripRow.h"
#include "core/MainLoop.h"
#include "core/ScopedConnection.h"
#include "core/Uuid.h"

namespace tamberlyne::chrome::gtk {

// The tabs of one window as a row of pills that scrolls sideways without scroll bars. A click on a pill selects its
// tab and brings the pill to the middle; a pill's close button closes its tab (the window's only tab asks to quit).
// 0.1 s after the number of tabs changes (not for the tabs the strip is made with), the pill selected once that change
// is done is brought to the middle. The row glides there on a spring from the frame clock; the user's own scrolling
// stops a glide where it is.
// The strip clips its pills at its leading and trailing edges only: their shadows reach above and below it.
//
// Holds the window state weakly: the root view owns it.
class BrowserTabsStripView : public Gtk::Box {
 public:
  BrowserTabsStripView(const std::shared_ptr<browser::BrowserWindowState>& state,
                       BrowserTabPillView::ThemeSource theme);
  ~BrowserTabsStripView() override;

  // Pills in strip order.
  std::vector<BrowserTabPillView*> pills() const;
  BrowserTabPillView* pill(const core::Uuid& tabID) const;
  double tabWidth() const { return tabWidth_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  TabStripRow& row() { return row_; }
  // How far above and below its bounds the strip draws: the reach of the selected pill's shadow.
  static constexpr int kShadowReach = 12;
  // The spring the row glides on to bring a pill to the middle.
  static constexpr Spring kScrollSpring{0.4, 0.8};
  // Whether the row is gliding (asking for frames).
  bool isScrolling() const { return scrollTicker_.isRunning(); }

  void handleTabSelect(const core::Uuid& tabID);
  void handleTabClose(const core::Uuid& tabID);
  void scrollToTab(const core::Uuid& tabID);
  // Redraws every pill (the palette changed).
  void redrawPills();

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  void onWidthChanged(double width);
  void syncPills();
  void syncSelection();
  void applyTabWidth();
  bool stepScroll(double seconds);

  std::weak_ptr<browser::BrowserWindowState> state_;
  BrowserTabPillView::ThemeSource theme_;
  Gtk::ScrolledWindow scroller_;
  TabStripRow row_;
  std::map<core::Uuid, BrowserTabPillView*> pills_;  // managed by row_, the open tabs' pills
  std::size_t tabCount_ = 0;
  double stripWidth_ = 0;
  double tabWidth_ = 240;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection selectionConnection_;
  core::TimerHandle scrollTimer_;
  core::ScopedConnection widthIdle_;
  core::ScopedConnection pageSizeConnection_;
  SpringValue scrollGlide_;
  bool gliding_ = false;  // the glide itself is moving the row
  FrameTicker scrollTicker_;
  core::ScopedConnection scrollValueConnection_;
};

}  // namespace tamberlyne::chrome::gtk
