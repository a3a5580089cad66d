/*
 * Runs a step callback once per frame of the widget's frame clock, passing the seconds since the
 * previous frame, and stops when the step returns false. tickId_ is the only running flag: start
 * sets it, while stop and a finished tick clear it. Unmapping while running stops ticking and
 * calls the step once with kFinishSeconds so the motion lands.
 */
#include "chrome/gtk/FrameTicker.h"

namespace tamberlyne::chrome::gtk {

FrameTicker::FrameTicker(Gtk::Widget& widget, Step step) : widget_(widget), step_(std::move(step)) {
  unmapConnection_ = widget_.signal_unmap().connect([this] {
    if (!isRunning()) return;
    stop();
    step_(kFinishSeconds);
  });
}

FrameTicker::~FrameTicker() { stop(); }

bool FrameTicker::animates() const {
  if (!widget_.get_mapped()) return false;
  auto settings = widget_.get_settings();
  return settings && settings->property_gtk_enable_animations().get_value();
}

void FrameTicker::start() {
  if (isRunning() || !widget_.get_mapped()) return;
  // Time runs from the frame the change was made in, so the first tick already moves.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_.gobj());
  lastFrameTime_ = clock ? gdk_frame_clock_get_frame_time(clock) : 0;
  tickId_ = widget_.add_tick_callback(sigc::mem_fun(*this, &FrameTicker::onTick));
}

void FrameTicker::stop() {
  // Removing only a non-zero id lets the destructor and the unmap handler call this when nothing
  // runs.
  if (tickId_ != 0) widget_.remove_tick_callback(tickId_);
  tickId_ = 0;
}

bool FrameTicker::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // With no earlier frame time the first step gets 0; frames 16,667 µs apart give 0.016667 s.
  const double seconds = lastFrameTime_ > 0 ? static_cast<double>(now - lastFrameTime_) / 1e6 : 0;
  lastFrameTime_ = now;
  if (step_(std::max(seconds, 0.0))) return true;
  // Returning false makes GTK drop the callback itself, so only the id is cleared.
  tickId_ = 0;
  return false;
}

}  // namespace tamberlyne::chrome::gtk
