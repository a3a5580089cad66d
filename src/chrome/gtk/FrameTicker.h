#pragma once
#include <gtkmm.h>

#include <functional>

#include "core/ScopedConnection.h"

namespace tamberlyne::chrome::gtk {

// Drives an animation from a widget's frame clock: while running, calls `step` with the seconds since the last
// frame, once per frame, until `step` says nothing moves any more. It asks for no frame while nothing moves, and
// none while the widget is off screen: unmapping finishes the motion at once (one step long enough to rest).
class FrameTicker {
 public:
  using Step = std::function<bool(double seconds)>;

  FrameTicker(Gtk::Widget& widget, Step step);
  ~FrameTicker();
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;

  // Starts ticking unless it already does; does nothing off screen.
  void start();
  bool isRunning() const { return tickId_ != 0; }
  // Whether a change should move or land at once: the desktop's "gtk-enable-animations" and being on screen.
  bool animates() const;

  // A step long enough for any of the chrome's springs to come to rest.
  static constexpr double kFinishSeconds = 60;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void stop();

  Gtk::Widget& widget_;
  Step step_;
  guint tickId_ = 0;
  gint64 lastFrameTime_ = 0;
  core::ScopedConnection unmapConnection_;
};

}  // namespace tamberlyne::chrome::gtk
