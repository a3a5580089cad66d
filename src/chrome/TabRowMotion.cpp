/*
 * Keeps one entry per pill id, each with springs for leading edge, width and presence. layOut sets
 * their targets from a new layout, and advance steps them. frame turns presence into the offset,
 * scale and opacity to draw. Entries marked leaving are erased once their presence rests.
 */
#include "chrome/TabRowMotion.h"

#include <algorithm>

namespace tamberlyne::chrome {

namespace {

// Laying out the same place again leaves a motion under way alone.
void moveTo(SpringValue& value, double target, bool animate) {
  // Compares with the target, not the value, so repeating a layout mid-motion neither restarts the
  // motion nor, without animate, snaps it.
  if (value.target() != target) value.moveTo(target, TabRowMotion::kLayoutSpring, animate);
}

}  // namespace

void TabRowMotion::layOut(const std::vector<Slot>& slots, bool animate) {
  for (auto& [id, entry] : entries_) {
    const bool present = std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.id == id; });
    // Pills already leaving are skipped, so their fade is not restarted.
    if (!present && !entry.leaving) {
      entry.leaving = true;
      moveTo(entry.presence, 0, animate);
    }
  }
  for (const Slot& slot : slots) {
    auto [it, added] = entries_.try_emplace(slot.id);
    Entry& entry = it->second;
    if (added) {
      // A new pill starts at its slot. With animate its presence starts at 0, so frame places it
      // one width toward the trailing side, at scale 0.9 and transparent.
      entry.x.jumpTo(slot.x);
      entry.width.jumpTo(slot.width);
      entry.presence.jumpTo(animate ? 0 : 1);
    }
    // A pill that returns while leaving is revived and fades back in from its current presence.
    entry.leaving = false;
    moveTo(entry.x, slot.x, animate);
    moveTo(entry.width, slot.width, animate);
    moveTo(entry.presence, 1, animate);
  }
  // Without animate, leaving pills have jumped to presence 0 and rest, so they are erased right
  // here.
  std::erase_if(entries_, [](const auto& item) { return item.second.leaving && !item.second.presence.isMoving(); });
}

bool TabRowMotion::advance(double seconds) {
  for (auto& [id, entry] : entries_) {
    entry.x.advance(seconds);
    entry.width.advance(seconds);
    entry.presence.advance(seconds);
  }
  std::erase_if(entries_, [](const auto& item) { return item.second.leaving && !item.second.presence.isMoving(); });
  return isMoving();
}

bool TabRowMotion::isMoving() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& item) {
    const Entry& e = item.second;
    return e.x.isMoving() || e.width.isMoving() || e.presence.isMoving();
  });
}

std::optional<TabRowMotion::Frame> TabRowMotion::frame(const core::Uuid& id) const {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  const Entry& e = found->second;
  const double presence = e.presence.value();
  Frame frame;
  frame.width = e.width.value();
  // Spring overshoot outside 0..1 is clamped for opacity but not for scale or position.
  frame.opacity = std::clamp(presence, 0.0, 1.0);
  frame.leaving = e.leaving;
  if (e.leaving) {
    frame.x = e.x.value();
    frame.scale = kExitScale + (1 - kExitScale) * presence;
  } else {
    // Coming in from the trailing side by its own width.
    frame.x = e.x.value() + (1 - presence) * frame.width;
    // Presence 0.5 on a 200-point pill puts x 100 points past its slot, at scale 0.95.
    frame.scale = kEntranceScale + (1 - kEntranceScale) * presence;
  }
  return frame;
}

bool TabRowMotion::isLeaving(const core::Uuid& id) const {
  const auto found = entries_.find(id);
  return found != entries_.end() && found->second.leaving;
}

}  // namespace tamberlyne::chrome
