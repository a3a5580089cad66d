#pragma once
#include <gtkmm.h>

#include "design/AssetCatalog.h"
#include "design/PillToggleLook.h"

namespace tamberlyne::design::gtk {

// The on/off switch: a 56×28 capsule track with a round knob that sits at the trailing end when on. Its colours
// come from `outerCircleColor` (the track while off or disabled), the catalogue's primary blue (on) and black and
// white, not from the palette. A click on an enabled toggle flips the value and reports it; disabled, it shows at
// half opacity and ignores clicks. Value and disabled changes ease over 0.18 s. Callers place their label beside it.
class GlassPillToggle : public Gtk::Widget {
 public:
  explicit GlassPillToggle(bool isOn = false, bool isDisabled = false,
                           Color outerCircleColor = AssetCatalog::named(AssetCatalog::kToggleGrey));
  ~GlassPillToggle() override;

  bool isOn() const { return isOn_; }
  // Sets the value from code (no signal); the knob slides there.
  void setOn(bool isOn);
  bool isDisabled() const { return isDisabled_; }
  void setDisabled(bool isDisabled);

  // Emitted with the new value after a click flipped it. A caller that refuses the change sets it back with setOn.
  sigc::signal<void(bool)>& signalToggled() { return toggled_; }
  // What a click does: an enabled toggle flips and reports the new value; a disabled one does nothing.
  void tap();

  // What is drawn now; mid-animation it lies between the old and the new look.
  PillToggleLook currentLook() const;
  // The knob's position: 0 at the leading end, 1 at the trailing end.
  double knobPosition() const;
  // Ends any running animation at its target (tests, screenshots).
  void finishAnimation();

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  void animateTo(const PillToggleLook& target);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  double progress() const;

  bool isOn_;
  bool isDisabled_;
  Color outerCircleColor_;
  PillToggleLook from_;
  PillToggleLook to_;
  double fromKnob_ = 0;
  double toKnob_ = 0;
  gint64 animationStart_ = -1;  // frame time in µs; -1 before the first tick
  double elapsed_ = 1;          // fraction of the animation done
  guint tickId_ = 0;
  Glib::RefPtr<Gtk::GestureClick> click_;
  sigc::signal<void(bool)> toggled_;
};

}  // namespace tamberlyne::design::gtk
