/*
 * Puts the window's content and the forced-update overlay in one stack and switches between them
 * whenever the gate's isBlocking changes. The same change dims the enclosing window's title bar.
 * The dimming is also applied on rooting and cleared on unrooting, because the window is only
 * reachable while rooted. The optional onBlocked callback fires on the first switch to the
 * overlay.
 */
#include "updates/gtk/ForceUpdateWindowContent.h"

#include <utility>

#include "core/gtk/TamberlyneWindowController.h"
#include "design/StyleSheet.h"

namespace tamberlyne::updates::gtk {

ForceUpdateWindowContent::ForceUpdateWindowContent(ForceUpdateGate& gate, Gtk::Widget& content,
                                                   std::function<void()> onBlocked)
    : Gtk::Box(Gtk::Orientation::VERTICAL), gate_(gate), content_(content), onBlocked_(std::move(onBlocked)),
      overlay_(gate) {
  set_hexpand(true);
  set_vexpand(true);
  content_.set_hexpand(true);
  content_.set_vexpand(true);
  stack_.add(content_, "content");
  stack_.add(overlay_, "overlay");
  stack_.set_hexpand(true);
  stack_.set_vexpand(true);
  append(stack_);
  gateConnection_ = gate_.isBlocking.observe([this](bool) { followGate(); });
  followGate();
}

void ForceUpdateWindowContent::root_vfunc() {
  Gtk::Box::root_vfunc();
  // get_root only finds the window once this widget is rooted, so any dimming chosen before that
  // is applied here.
  dimTitlebar(gate_.isBlocking.get());
}

void ForceUpdateWindowContent::unroot_vfunc() {
  // Clears the scrim while still rooted, before the base class detaches the widget and the window
  // can no longer be found.
  dimTitlebar(false);
  Gtk::Box::unroot_vfunc();
}

void ForceUpdateWindowContent::followGate() {
  const bool blocking = gate_.isBlocking.get();
  overlay_.set_visible(blocking);
  stack_.set_visible_child(blocking ? "overlay" : "content");
  dimTitlebar(blocking);
  // std::exchange empties onBlocked_ before the call, so the callback runs only on the first
  // block, even if the gate signals again.
  if (blocking && onBlocked_) std::exchange(onBlocked_, nullptr)();
}

void ForceUpdateWindowContent::dimTitlebar(bool blocking) {
  if (auto* window = dynamic_cast<core::gtk::TamberlyneWindow*>(get_root())) {
    window->setTitlebarScrim(blocking ? design::StyleSheet::kScrimOpacity : 0);
  }
}

}  // namespace tamberlyne::updates::gtk
