/*
 * Moves a SpringValue by solving the damped-spring equation in closed form for each step's length,
 * working in offset from the target. Because of this, the result of advance does not depend on how
 * time is split into steps. setTarget and jumpTo only set state, and advance snaps the value to
 * rest once it is near and slow enough.
 */
#include "chrome/Spring.h"

#include <algorithm>
#include <cmath>

namespace tamberlyne::chrome {

namespace {

struct State {
  double offset;  // from the target
  double velocity;
};

// The exact motion of a unit mass on the spring after `t` seconds.
State solve(const Spring& spring, State start, double t) {
  // Angular frequency of one undamped swing: a response of 0.4 s gives about 15.7 rad/s. The 1 ms
  // floor keeps a zero or negative response from dividing by zero.
  const double omega = 2 * M_PI / std::max(spring.response, 1e-3);
  const double zeta = std::max(spring.dampingFraction, 0.0);
  const double x0 = start.offset, v0 = start.velocity;
  // Underdamped: a decaying oscillation at the damped frequency omegaD, with a and b fitted so
  // that t = 0 gives back x0 and v0.
  if (zeta < 1) {
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    const double a = x0, b = (v0 + zeta * omega * x0) / omegaD;
    const double c = std::cos(omegaD * t), s = std::sin(omegaD * t);
    return {decay * (a * c + b * s), decay * ((omegaD * b - zeta * omega * a) * c - (omegaD * a + zeta * omega * b) * s)};
  }
  // Critically damped (exactly 1): a repeated root at -omega.
  if (zeta == 1) {
    const double decay = std::exp(-omega * t);
    const double a = x0, b = v0 + omega * x0;
    return {(a + b * t) * decay, (b - omega * (a + b * t)) * decay};
  }
  // Overdamped: two real decay rates r1 and r2, with c1 + c2 = x0 and c1·r1 + c2·r2 = v0.
  const double root = omega * std::sqrt(zeta * zeta - 1);
  const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
  const double c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
  const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
  return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

}  // namespace

// Value and velocity are left as they are, so the next advance bends the current motion toward the
// new target.
void SpringValue::setTarget(double target, Spring spring) {
  target_ = target;
  spring_ = spring;
}

void SpringValue::jumpTo(double value) {
  value_ = target_ = value;
  velocity_ = 0;
}

bool SpringValue::advance(double seconds) {
  if (!isMoving()) return false;
  // A zero or negative step solves nothing but still goes through the rest check below.
  if (seconds > 0) {
    const State next = solve(spring_, {value_ - target_, velocity_}, seconds);
    value_ = target_ + next.offset;
    velocity_ = next.velocity;
  }
  // Snapping through jumpTo zeroes the velocity and makes isMoving exactly false, which the
  // spring's decay alone would only approach.
  if (std::abs(value_ - target_) < kRestDistance && std::abs(velocity_) < kRestSpeed) jumpTo(target_);
  return isMoving();
}

}  // namespace tamberlyne::chrome
