/*
 * Holds one child widget, passes its size request and allocation straight through, and only at
 * draw time scales it about the bin's centre and fades it. setScale and setFade store their value
 * and queue a redraw; snapshot_vfunc reads both on the next frame. Because measuring and
 * allocating never look at the scale, changing it moves nothing else in the layout.
 */
#include "chrome/gtk/ScaleFadeBin.h"

namespace tamberlyne::chrome::gtk {

ScaleFadeBin::ScaleFadeBin(Gtk::Widget& child) : child_(child) {
  // Visible overflow lets a scale above 1 draw past the bin's own bounds instead of being clipped.
  set_overflow(Gtk::Overflow::VISIBLE);
  child_.set_parent(*this);
}

// Undoes the set_parent from the constructor.
ScaleFadeBin::~ScaleFadeBin() { child_.unparent(); }

void ScaleFadeBin::setScale(double scale) {
  // An unchanged value returns early, so repeated calls with the same number queue no redraw.
  if (scale_ == scale) return;
  scale_ = scale;
  queue_draw();
}

void ScaleFadeBin::setFade(double opacity) {
  if (fade_ == opacity) return;
  fade_ = opacity;
  queue_draw();
}

Gtk::SizeRequestMode ScaleFadeBin::get_request_mode_vfunc() const { return child_.get_request_mode(); }

void ScaleFadeBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
  child_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void ScaleFadeBin::size_allocate_vfunc(int width, int height, int baseline) {
  child_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void ScaleFadeBin::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // A fade of zero or below draws nothing at all.
  if (fade_ <= 0) return;
  GtkSnapshot* s = snapshot->gobj();
  // Translate to the centre, scale, translate back: for a 20 x 20 bin at scale 0.5 the corner
  // (0,0) lands at (5,5).
  const float halfWidth = static_cast<float>(get_width()) / 2, halfHeight = static_cast<float>(get_height()) / 2;
  gtk_snapshot_save(s);
  graphene_point_t centre = GRAPHENE_POINT_INIT(halfWidth, halfHeight);
  gtk_snapshot_translate(s, &centre);
  gtk_snapshot_scale(s, static_cast<float>(scale_), static_cast<float>(scale_));
  graphene_point_t back = GRAPHENE_POINT_INIT(-halfWidth, -halfHeight);
  gtk_snapshot_translate(s, &back);
  // The opacity node is pushed only below 1, where it changes the result.
  const bool faded = fade_ < 1;
  if (faded) gtk_snapshot_push_opacity(s, fade_);
  snapshot_child(child_, snapshot);
  if (faded) gtk_snapshot_pop(s);
  gtk_snapshot_restore(s);
}

}  // namespace tamberlyne::chrome::gtk
