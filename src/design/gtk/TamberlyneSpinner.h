#pragma once
#include <gtkmm.h>

#include "core/ScopedConnection.h"

namespace tamberlyne::design::gtk {

// The spinner shown while something loads: the theme's "process-working-symbolic" in the text colour, turning a
// twelfth of a circle at a time, twelve times a second (a turn a second, as GTK's own spinner does). GTK's spinner
// turns once per display refresh and every turn is a frame of the whole window; under a software renderer that kept
// most of a processor core busy for as long as anything loaded. This one asks for twelve frames a second, and for
// none while it is stopped or not on screen (unmapped). Stopped, it draws nothing.
class TamberlyneSpinner : public Gtk::Widget {
 public:
  static constexpr int kSteps = 12;
  static constexpr int kSize = 16;

  TamberlyneSpinner();
  ~TamberlyneSpinner() override;
  TamberlyneSpinner(const TamberlyneSpinner&) = delete;
  TamberlyneSpinner& operator=(const TamberlyneSpinner&) = delete;

  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }
  // Which of the twelve positions shows.
  int step() const { return step_; }
  // Whether it is turning now: spinning and on screen.
  bool isTurning() const { return timer_.connected(); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void updateTimer();

  Gtk::Image icon_;
  bool spinning_ = false;
  int step_ = 0;
  core::ScopedConnection timer_;
};

}  // namespace tamberlyne::design::gtk
