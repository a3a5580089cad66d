#pragma once
#include <gtkmm.h>

#include <functional>

#include "core/ScopedConnection.h"
#include "updates/ForceUpdateGate.h"
#include "updates/gtk/ForceUpdateBlockingOverlay.h"

namespace tamberlyne::updates::gtk {

// What every application window holds: its own content while the forced-update gate is down, and the forced-update
// overlay in the content's place while it is up. The content stays alive behind the overlay; what lives outside it
// (the title bar, the menu commands) stays active, its background under the same scrim as the overlay's (drawn by
// the window beneath their controls, which stay as they are and usable). Used for the launcher's and the browser's
// windows, so that their roots never name the gate.
class ForceUpdateWindowContent : public Gtk::Box {
 public:
  // `content` is a Gtk::make_managed widget, which this then owns. `onBlocked` runs once, when the overlay first
  // takes the content's place (at once if the gate is already up): the gate never comes down, so the content may
  // let go of what it no longer shows.
  ForceUpdateWindowContent(ForceUpdateGate& gate, Gtk::Widget& content, std::function<void()> onBlocked = {});

  Gtk::Widget& content() { return content_; }
  ForceUpdateBlockingOverlay& overlay() { return overlay_; }
  bool showsOverlay() const { return stack_.get_visible_child_name() == "overlay"; }

 private:
  void root_vfunc() override;
  void unroot_vfunc() override;
  void followGate();
  // Dims the title bar of the window this is in, if any, while `blocking`.
  void dimTitlebar(bool blocking);

  ForceUpdateGate& gate_;
  Gtk::Widget& content_;
  std::function<void()> onBlocked_;
  Gtk::Stack stack_;
  ForceUpdateBlockingOverlay overlay_;
  core::ScopedConnection gateConnection_;
};

}  // namespace tamberlyne::updates::gtk
