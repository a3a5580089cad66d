/*
 * Keeps a raster busy icon as the widget's only child and turns it by drawing it rotated a twelfth
 * of a circle per step. Whether a timer runs is decided in one place, updateTimer, which
 * setSpinning, on_map and on_unmap all call, so the timer exists only while the spinner is both
 * spinning and mapped. The accessible busy state follows the spinning flag.
 */
#include "design/gtk/TamberlyneSpinner.h"

#include "design/gtk/RasterSymbolicIcon.h"

namespace tamberlyne::design::gtk {

TamberlyneSpinner::TamberlyneSpinner() {
  add_css_class("tb-spinner");
  showRasterBusyIcon(icon_, kSize);
  // The icon becomes a real child here, which is why the destructor must unparent it again.
  icon_.set_parent(*this);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_BUSY, FALSE, -1);
}

TamberlyneSpinner::~TamberlyneSpinner() {
  icon_.unparent();
}

void TamberlyneSpinner::setSpinning(bool spinning) {
  if (spinning_ == spinning) return;
  spinning_ = spinning;
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_BUSY, spinning ? TRUE : FALSE, -1);
  updateTimer();
  queue_draw();
}

void TamberlyneSpinner::updateTimer() {
  const bool turn = spinning_ && get_mapped();
  // Already in the wanted state: returning here keeps a second timeout from being connected.
  if (turn == timer_.connected()) return;
  if (!turn) {
    timer_.disconnect();
    return;
  }
  // With twelve steps the interval is 1000 / 12 = 83 ms after integer division, so a full turn
  // takes about 996 ms.
  timer_ = Glib::signal_timeout().connect(
      [this] {
        step_ = (step_ + 1) % kSteps;
        queue_draw();
        // Returning true keeps the timeout repeating until the connection is dropped.
        return true;
      },
      1000 / kSteps);
}

void TamberlyneSpinner::on_map() {
  // The base handler runs first so that get_mapped() is already true when updateTimer checks it.
  Gtk::Widget::on_map();
  updateTimer();
}

void TamberlyneSpinner::on_unmap() {
  Gtk::Widget::on_unmap();
  updateTimer();  // not mapped any more: stops
}

Gtk::SizeRequestMode TamberlyneSpinner::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void TamberlyneSpinner::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                      int& minimumBaseline, int& naturalBaseline) const {
  icon_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  // The spinner reports no baseline, whatever the icon gave.
  minimumBaseline = naturalBaseline = -1;
}

void TamberlyneSpinner::size_allocate_vfunc(int width, int height, int baseline) {
  icon_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void TamberlyneSpinner::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // Stopped, not even the icon is drawn, so the widget keeps its size but shows nothing.
  if (!spinning_) return;
  GtkSnapshot* s = snapshot->gobj();
  const float halfWidth = static_cast<float>(get_width()) / 2, halfHeight = static_cast<float>(get_height()) / 2;
  gtk_snapshot_save(s);
  // Translate, rotate, translate back turns the icon about the widget's centre; at 16×16 and step
  // 3 that is 90 degrees about (8, 8).
  graphene_point_t centre = GRAPHENE_POINT_INIT(halfWidth, halfHeight);
  gtk_snapshot_translate(s, &centre);
  gtk_snapshot_rotate(s, 360.0f * static_cast<float>(step_) / kSteps);
  graphene_point_t back = GRAPHENE_POINT_INIT(-halfWidth, -halfHeight);
  gtk_snapshot_translate(s, &back);
  snapshot_child(icon_, snapshot);
  gtk_snapshot_restore(s);
}

}  // namespace tamberlyne::design::gtk
