#pragma once
#include <gtkmm.h>

#include <utility>
#include <vector>

#include "chrome/TabRowMotion.h"
#include "chrome/gtk/BrowserTabPillView.h"
#include "chrome/gtk/FrameTicker.h"
#include "core/Uuid.h"

namespace tamberlyne::chrome::gtk {

// The tab strip's row: its pills side by side, each at its own width, 6 points apart, centred vertically. When the
// tabs change while the row is on screen, pills move to their new places, new pills come in and closed pills fade
// out on the row's spring (TabRowMotion). Pills are drawn in their drawing order: a hovered pill over its resting
// neighbours, the selected pill over all, so their shadows fall on their neighbours and not under them.
class TabStripRow : public Gtk::Widget {
 public:
  using Entry = std::pair<core::Uuid, BrowserTabPillView*>;

  TabStripRow();
  ~TabStripRow() override;
  TabStripRow(const TabStripRow&) = delete;
  TabStripRow& operator=(const TabStripRow&) = delete;

  // The row's pills from now on, in order; the row takes the new ones (managed). A pill no longer listed leaves:
  // with `animate` it fades out first, otherwise it goes at once.
  void setPills(const std::vector<Entry>& pills, bool animate);
  // The pills in the row's order, without those on their way out.
  std::vector<BrowserTabPillView*> pills() const;
  // Pills fading out.
  std::size_t leavingCount() const { return leaving_.size(); }
  const TabRowMotion& motion() const { return motion_; }
  bool animates() const { return ticker_.animates(); }
  bool isAnimating() const { return ticker_.isRunning(); }
  // The pills in the order they are drawn, the last on top.
  std::vector<BrowserTabPillView*> drawingOrder() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  bool step(double seconds);
  // Lets go of the pills that have finished leaving.
  void dropGone();

  std::vector<Entry> pills_;
  std::vector<Entry> leaving_;
  bool animateNextLayout_ = false;
  sigc::connection dropIdle_;
  TabRowMotion motion_;
  FrameTicker ticker_;
};

}  // namespace tamberlyne::chrome::gtk
