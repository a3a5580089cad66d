/*
 * Implements the switch as a custom widget: a state change builds a target look through
 * PillToggleLook::make, and animateTo starts from what is on screen, so a change mid-animation
 * continues from the current colours and knob position. A frame-clock tick advances elapsed_ from
 * 0 to 1, and snapshot draws the eased blend with Cairo.
 */
#include "design/gtk/GlassPillToggle.h"

#include <algorithm>
#include <cmath>

#include "design/Easing.h"

namespace tamberlyne::design::gtk {

namespace {
// Linear interpolation: t 0 gives a, t 1 gives b, and mix(0, 1, 0.25) gives 0.25.
double mix(double a, double b, double t) { return a + (b - a) * t; }
Color mix(const Color& a, const Color& b, double t) {
  return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t)};
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Color& c) {
  cr->set_source_rgba(c.red, c.green, c.blue, c.alpha);
}
// Two half-circle arcs of radius h/2 joined by closing the path form the capsule; w must be at
// least h for the straight sides to exist.
void capsulePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  const double r = h / 2;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
  cr->arc(x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}
}  // namespace

GlassPillToggle::GlassPillToggle(bool isOn, bool isDisabled, Color outerCircleColor)
    : isOn_(isOn), isDisabled_(isDisabled), outerCircleColor_(outerCircleColor) {
  add_css_class("tb-pill-toggle");
  // from_ and to_ start equal with elapsed_ at 1, so the first draw shows the initial state
  // without animating.
  from_ = to_ = PillToggleLook::make(isOn_, isDisabled_, outerCircleColor_);
  fromKnob_ = toKnob_ = isOn_ ? 1 : 0;
  click_ = Gtk::GestureClick::create();
  click_->set_button(GDK_BUTTON_PRIMARY);
  click_->signal_released().connect([this](int, double, double) { tap(); });
  add_controller(click_);
}

// A tick callback still running refers to this widget, so it is removed first.
GlassPillToggle::~GlassPillToggle() {
  if (tickId_ != 0) remove_tick_callback(tickId_);
}

void GlassPillToggle::tap() {
  if (isDisabled_) return;
  setOn(!isOn_);
  toggled_.emit(isOn_);
}

void GlassPillToggle::setOn(bool isOn) {
  if (isOn == isOn_) return;
  isOn_ = isOn;
  animateTo(PillToggleLook::make(isOn_, isDisabled_, outerCircleColor_));
}

void GlassPillToggle::setDisabled(bool isDisabled) {
  if (isDisabled == isDisabled_) return;
  isDisabled_ = isDisabled;
  animateTo(PillToggleLook::make(isOn_, isDisabled_, outerCircleColor_));
}

double GlassPillToggle::progress() const { return easeInOut(elapsed_); }

PillToggleLook GlassPillToggle::currentLook() const {
  const double t = progress();
  // Copying to_ puts fields that are not blended, such as knobAtTrailingEnd, at the target from
  // the first frame.
  PillToggleLook look = to_;
  look.track = mix(from_.track, to_.track, t);
  look.outline = mix(from_.outline, to_.outline, t);
  look.knob = mix(from_.knob, to_.knob, t);
  look.knobShadow = mix(from_.knobShadow, to_.knobShadow, t);
  look.opacity = mix(from_.opacity, to_.opacity, t);
  return look;
}

double GlassPillToggle::knobPosition() const { return mix(fromKnob_, toKnob_, progress()); }

void GlassPillToggle::animateTo(const PillToggleLook& target) {
  // Taken before to_ is replaced, since both values depend on the old from_, to_ and elapsed_.
  from_ = currentLook();
  fromKnob_ = knobPosition();
  to_ = target;
  toKnob_ = target.knobAtTrailingEnd ? 1 : 0;
  elapsed_ = 0;
  // -1 makes the next tick take its own frame time as the start, so timing begins at the first
  // drawn frame.
  animationStart_ = -1;
  if (tickId_ == 0) tickId_ = add_tick_callback(sigc::mem_fun(*this, &GlassPillToggle::onTick));
  queue_draw();
}

bool GlassPillToggle::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (animationStart_ < 0) animationStart_ = now;
  // Frame times are in microseconds; if kAnimationSeconds is 0.18, a tick 90,000 µs after the
  // start gives 0.5.
  elapsed_ = (now - animationStart_) / (PillToggleLook::kAnimationSeconds * 1e6);
  queue_draw();
  // Returning false removes the callback, so tickId_ is cleared to let animateTo add a new one.
  if (elapsed_ < 1) return true;
  tickId_ = 0;
  return false;
}

void GlassPillToggle::finishAnimation() {
  if (tickId_ != 0) remove_tick_callback(tickId_);
  tickId_ = 0;
  elapsed_ = 1;
  queue_draw();
}

Gtk::SizeRequestMode GlassPillToggle::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void GlassPillToggle::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                    int& minimum_baseline, int& natural_baseline) const {
  minimum = natural = static_cast<int>(orientation == Gtk::Orientation::HORIZONTAL ? PillToggleLook::kTrackWidth
                                                                                   : PillToggleLook::kTrackHeight);
  minimum_baseline = natural_baseline = -1;
}

void GlassPillToggle::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double w = PillToggleLook::kTrackWidth;
  const double h = PillToggleLook::kTrackHeight;
  const double x0 = (get_width() - w) / 2;
  const double y0 = (get_height() - h) / 2;
  const auto look = currentLook();
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
  // Drawn into a group and painted once at look.opacity, so overlapping shapes fade together
  // instead of showing through each other.
  cr->push_group();

  capsulePath(cr, x0, y0, w, h);
  setSource(cr, look.track);
  cr->fill();
  capsulePath(cr, x0 + 0.5, y0 + 0.5, w - 1, h - 1);  // a 1-point line centred on the edge, inner half shown
  setSource(cr, look.outline);
  cr->set_line_width(1);
  cr->stroke();

  const double r = PillToggleLook::kKnobDiameter / 2;
  const double travel = w - h;  // the knob's 28-point frame moves from one end of the track to the other
  // On is the trailing end: the left one, right to left.
  const double along = get_direction() == Gtk::TextDirection::RTL ? 1 - knobPosition() : knobPosition();
  const double cx = x0 + h / 2 + travel * along;
  const double cy = y0 + h / 2;
  // A soft shadow 1 point down with a blur of about 2 points, built from a few fading rings.
  for (int i = 3; i >= 1; --i) {
    cr->arc(cx, cy + 1, r + i * 0.6, 0, 2 * M_PI);
    setSource(cr, look.knobShadow.withOpacity(0.35));
    cr->fill();
  }
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  setSource(cr, look.knob);
  cr->fill();

  cr->pop_group_to_source();
  cr->paint_with_alpha(look.opacity);
}

}  // namespace tamberlyne::design::gtk
