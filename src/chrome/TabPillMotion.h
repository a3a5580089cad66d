#pragma once
#include "chrome/Spring.h"
#include "chrome/TabPillLook.h"

namespace tamberlyne::chrome {

// The animated state of one tab pill: how far it is selected and hovered (0 to 1, each on its own spring) and how
// far its close button has come in. Looks in between are blends of the four looks of the table, so every colour,
// opacity, scale and shadow moves together. The caller supplies time; with animations off every change is at once.
class TabPillMotion {
 public:
  static constexpr Spring kHoverSpring{0.3, 0.7};
  static constexpr Spring kSelectionSpring{0.4, 0.8};
  // The close button grows from this scale while it fades in, and shrinks to it while it fades out.
  static constexpr double kCloseEntranceScale = 0.85;

  TabPillMotion(bool isSelected, bool isHovering, double width, bool showCloseButton);

  // Each returns whether something now moves.
  bool setSelected(bool isSelected, bool animate);
  bool setHovering(bool isHovering, bool animate);
  // The width and the strip's permission change at once, never animated.
  void setWidth(double width);
  void setShowCloseButton(bool show);
  bool advance(double seconds);
  bool isMoving() const;

  bool isSelected() const { return isSelected_; }
  bool isHovering() const { return isHovering_; }
  // Whether the close button is shown (or coming in); false while it goes.
  bool showsCloseButton() const;
  double selection() const { return selection_.value(); }
  double hover() const { return hover_.value(); }
  // 0 when the close button is gone, 1 when it is fully in: its opacity, and its scale from 0.85 to 1.
  double closePresence() const { return closePresence_.value(); }
  double closeEntranceScale() const { return kCloseEntranceScale + (1 - kCloseEntranceScale) * closePresence(); }
  // The look of this moment; the drawing order is the one of the state it is heading for.
  TabPillLook look(const design::AppTheme& theme) const;

 private:
  void followCloseButton(Spring spring, bool animate);

  bool isSelected_;
  bool isHovering_;
  double width_;
  bool showCloseButton_;
  SpringValue selection_;
  SpringValue hover_;
  SpringValue closePresence_;
};

}  // namespace tamberlyne::chrome
