#pragma once

namespace tamberlyne::chrome {

// A damped spring as the chrome's animations describe one: `response` is the time of one undamped swing in seconds,
// `dampingFraction` the share of critical damping (below 1 it overshoots, 1 and above it does not).
struct Spring {
  double response = 0.3;
  double dampingFraction = 0.7;

  bool operator==(const Spring&) const = default;
};

// One number that follows its target along a spring. Time comes from the caller (a frame clock, or a test's own
// clock), in steps of any length: a step is solved exactly, so one long step lands where many short ones do.
// A new target keeps the value and its velocity, so a change of mind mid-way bends the motion instead of jumping.
class SpringValue {
 public:
  explicit SpringValue(double value = 0) : value_(value), target_(value) {}

  void setTarget(double target, Spring spring);
  // Puts the value at `value` at rest: no motion.
  void jumpTo(double value);
  // Heads for `target` on `spring` when `animate`, else jumps there.
  void moveTo(double target, Spring spring, bool animate) {
    if (animate) {
      setTarget(target, spring);
    } else {
      jumpTo(target);
    }
  }
  // Moves `seconds` on; returns whether it still moves afterwards. Once close enough and slow enough it rests
  // exactly on its target.
  bool advance(double seconds);

  double value() const { return value_; }
  double target() const { return target_; }
  double velocity() const { return velocity_; }
  bool isMoving() const { return value_ != target_ || velocity_ != 0; }

  // How near (and how slow, per second) counts as arrived, in the value's own units.
  static constexpr double kRestDistance = 1e-3;
  static constexpr double kRestSpeed = 1e-2;

 private:
  double value_;
  double target_;
  double velocity_ = 0;
  Spring spring_;
};

}  // namespace tamberlyne::chrome
