#pragma once
#include <gtkmm.h>

namespace tamberlyne::chrome::gtk {

// Holds one child and draws it scaled about its centre and faded: for the parts that come and go by growing and
// fading in (the address bar's clear button) or are drawn smaller (the pill's spinner). Takes the child's size; the
// scale changes only the drawing, never the layout.
class ScaleFadeBin : public Gtk::Widget {
 public:
  explicit ScaleFadeBin(Gtk::Widget& child);
  ~ScaleFadeBin() override;
  ScaleFadeBin(const ScaleFadeBin&) = delete;
  ScaleFadeBin& operator=(const ScaleFadeBin&) = delete;

  void setScale(double scale);
  void setFade(double opacity);
  double scale() const { return scale_; }
  double fade() const { return fade_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  Gtk::Widget& child_;
  double scale_ = 1;
  double fade_ = 1;
};

}  // namespace tamberlyne::chrome::gtk
