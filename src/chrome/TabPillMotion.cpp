/*
 * Keeps three springs per pill: selection, hover and close-button presence. Whenever the flags,
 * width or permission change, it recomputes the close button's target from them. The setters store
 * the flag first, so followCloseButton already sees the new state.
 */
#include "chrome/TabPillMotion.h"

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome {

namespace {
double level(bool on) { return on ? 1 : 0; }
}  // namespace

// Starts at rest on the levels of the initial state, with nothing moving.
TabPillMotion::TabPillMotion(bool isSelected, bool isHovering, double width, bool showCloseButton)
    : isSelected_(isSelected), isHovering_(isHovering), width_(width), showCloseButton_(showCloseButton),
      selection_(level(isSelected)), hover_(level(isHovering)), closePresence_(level(showsCloseButton())) {}

bool TabPillMotion::showsCloseButton() const {
  return TabPillLayout::showsCloseButton(showCloseButton_, width_, isSelected_, isHovering_);
}

// With animate this only retargets, keeping the current presence and its velocity; without, it
// jumps.
void TabPillMotion::followCloseButton(Spring spring, bool animate) {
  closePresence_.moveTo(level(showsCloseButton()), spring, animate);
}

bool TabPillMotion::setSelected(bool isSelected, bool animate) {
  isSelected_ = isSelected;
  selection_.moveTo(level(isSelected), kSelectionSpring, animate);
  followCloseButton(kSelectionSpring, animate);
  return isMoving();
}

bool TabPillMotion::setHovering(bool isHovering, bool animate) {
  isHovering_ = isHovering;
  hover_.moveTo(level(isHovering), kHoverSpring, animate);
  followCloseButton(kHoverSpring, animate);
  return isMoving();
}

// Width and permission snap the close button at once; the spring given is unused by a jump.
void TabPillMotion::setWidth(double width) {
  width_ = width;
  followCloseButton(kSelectionSpring, false);
}

void TabPillMotion::setShowCloseButton(bool show) {
  showCloseButton_ = show;
  followCloseButton(kSelectionSpring, false);
}

bool TabPillMotion::advance(double seconds) {
  bool moving = selection_.advance(seconds);
  // Each spring is advanced before the ||, so short-circuiting never skips one.
  moving = hover_.advance(seconds) || moving;
  moving = closePresence_.advance(seconds) || moving;
  return moving;
}

bool TabPillMotion::isMoving() const {
  return selection_.isMoving() || hover_.isMoving() || closePresence_.isMoving();
}

TabPillLook TabPillMotion::look(const design::AppTheme& theme) const {
  TabPillLook blended = TabPillLook::blend(theme, selection(), hover());
  // Drawing order comes from the discrete current state rather than the blend, so a pill that
  // becomes selected rises at once.
  blended.zIndex = TabPillLook::make(theme, isSelected_, isHovering_).zIndex;
  return blended;
}

}  // namespace tamberlyne::chrome
