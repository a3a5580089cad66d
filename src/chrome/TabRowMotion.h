#pragma once
#include <map>
#include <optional>
#include <vector>

#include "chrome/Spring.h"
#include "core/Uuid.h"

namespace tamberlyne::chrome {

// Where the pills of the tab strip's row are drawn while the row moves from one layout to the next. When the number
// of tabs changes, pills move to their new places and widths on a spring; a new pill grows from 0.9 while it slides
// in from its trailing side by its own width and fades in; a closed pill stays where it was, shrinking to 0.85 while
// it fades out, and is gone once it has. The caller supplies time.
class TabRowMotion {
 public:
  static constexpr Spring kLayoutSpring{0.4, 0.8};
  static constexpr double kEntranceScale = 0.9;
  static constexpr double kExitScale = 0.85;

  // A pill's place in a layout: its leading edge and width, in the row's points.
  struct Slot {
    core::Uuid id;
    double x = 0;
    double width = 0;
  };
  // How a pill is drawn at this moment.
  struct Frame {
    double x = 0;
    double width = 0;
    double scale = 1;
    double opacity = 1;
    bool leaving = false;
  };

  // The layout from now on, in the row's order. With `animate`, pills new to it enter, pills missing from it leave
  // and moved pills move; without, every changed place is taken at once and leaving pills are gone. Laying out the
  // same places again changes nothing, so a motion under way goes on.
  void layOut(const std::vector<Slot>& slots, bool animate);
  // Moves `seconds` on; returns whether anything still moves.
  bool advance(double seconds);
  bool isMoving() const;

  // None for a pill the row does not know (or that has finished leaving).
  std::optional<Frame> frame(const core::Uuid& id) const;
  bool isLeaving(const core::Uuid& id) const;

 private:
  struct Entry {
    SpringValue x;
    SpringValue width;
    SpringValue presence;
    bool leaving = false;
  };

  std::map<core::Uuid, Entry> entries_;
};

}  // namespace tamberlyne::chrome
