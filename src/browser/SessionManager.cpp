/*
 * Hands out numbered session slots up to a fixed maximum. A vector of flags marks which slots are
 * taken, and the published `activeSessions` count follows every acquire and release.
 * `acquireSessionSlot` takes the lowest free slot, and `releaseSessionSlot` frees one. A refused
 * or inconsistent call is logged and reported to the shared crash reporter as a non-fatal fault,
 * and it then changes nothing.
 */
#include "browser/SessionManager.h"

#include <algorithm>

#include "core/CrashReportingManager.h"
#include "core/Logger.h"

namespace tamberlyne::browser {

namespace {
// The fault's enum value becomes the report's code under the "SessionManagerFault" domain, with no
// extra keys.
void recordFault(SessionManagerFault fault, const std::string& description) {
  core::CrashReportingManager::shared().recordNonFatal(
      {"SessionManagerFault", static_cast<std::int64_t>(fault), description, nlohmann::ordered_json::object()});
}

std::string counters(std::int64_t active, std::int64_t max) {
  return std::to_string(active) + "/" + std::to_string(max);
}
}  // namespace

// `first` is the active count for a mismatch and the slot index for the two release faults.
// `second` is only read for a mismatch.
std::string describe(SessionManagerFault fault, std::int64_t first, std::int64_t second) {
  switch (fault) {
    case SessionManagerFault::slotAccountingMismatch:
      return "SessionManager: canCreateSession was true (" + counters(first, second) + ") but no free slot found.";
    case SessionManagerFault::invalidSlotIndexOnRelease:
      return "SessionManager: releaseSessionSlot called with out-of-range slot " + std::to_string(first) + ".";
    case SessionManagerFault::doubleReleaseOfSlot:
      return "SessionManager: releaseSessionSlot called for slot " + std::to_string(first) + " already free.";
  }
  return {};
}

// A negative maximum is clamped to 0, which leaves no slots, so no acquire can find one. The debug
// log still shows the argument as passed.
SessionManager::SessionManager(std::int64_t maxSessions)
    : maxSessions_(std::max<std::int64_t>(0, maxSessions)), slotInUse_(static_cast<std::size_t>(maxSessions_), false) {
  TB_LOG_DEBUG("SessionManager initialized - Max sessions: " + std::to_string(maxSessions));
}

// Any out-of-range index, negative ones included, counts as not in use instead of being an error.
bool SessionManager::isSlotInUse(std::int64_t slot) const {
  return slot >= 0 && slot < static_cast<std::int64_t>(slotInUse_.size()) && slotInUse_[static_cast<std::size_t>(slot)];
}

void SessionManager::setActiveSessions(std::int64_t value) {
  activeSessions.set(value);
  TB_LOG_DEBUG("Active sessions changed to: " + counters(activeSessions.get(), maxSessions_));
}

// Example: with slots [in use, free, in use] and an active count of 2, this call takes slot 1 and
// the count becomes 3.
std::optional<std::int64_t> SessionManager::acquireSessionSlot() {
  if (!canCreateSession()) {
    TB_LOG_WARNING("Cannot acquire session slot - At capacity (" + counters(activeSessions.get(), maxSessions_) + ")");
    return std::nullopt;
  }
  // `canCreateSession` passed, yet no flag is free: the count and the flags disagree. This is
  // reported, and no slot is marked.
  auto free = std::find(slotInUse_.begin(), slotInUse_.end(), false);
  if (free == slotInUse_.end()) {
    TB_LOG_ERROR("Failed to find available session slot despite canCreateSession being true");
    recordFault(SessionManagerFault::slotAccountingMismatch,
                describe(SessionManagerFault::slotAccountingMismatch, activeSessions.get(), maxSessions_));
    return std::nullopt;
  }
  *free = true;
  const auto slot = static_cast<std::int64_t>(free - slotInUse_.begin());
  setActiveSessions(activeSessions.get() + 1);
  TB_LOG_INFO("Session slot " + std::to_string(slot) + " acquired - Active sessions: " +
              counters(activeSessions.get(), maxSessions_));
  return slot;
}

void SessionManager::releaseSessionSlot(std::int64_t slot) {
  // The range is checked before indexing the flags, so a bad index only records a fault.
  if (slot < 0 || slot >= static_cast<std::int64_t>(slotInUse_.size())) {
    TB_LOG_ERROR("Attempted to release invalid session slot: " + std::to_string(slot));
    recordFault(SessionManagerFault::invalidSlotIndexOnRelease,
                describe(SessionManagerFault::invalidSlotIndexOnRelease, slot));
    return;
  }
  // Releasing a slot that is already free leaves the count alone, so it cannot drop below the
  // number of flags in use.
  if (!slotInUse_[static_cast<std::size_t>(slot)]) {
    TB_LOG_WARNING("Attempted to release session slot " + std::to_string(slot) + " that was not in use");
    recordFault(SessionManagerFault::doubleReleaseOfSlot, describe(SessionManagerFault::doubleReleaseOfSlot, slot));
    return;
  }
  slotInUse_[static_cast<std::size_t>(slot)] = false;
  // The clamp keeps the published count from going negative.
  setActiveSessions(std::max<std::int64_t>(0, activeSessions.get() - 1));
  TB_LOG_INFO("Session slot " + std::to_string(slot) + " released - Active sessions: " +
              counters(activeSessions.get(), maxSessions_));
}

}  // namespace tamberlyne::browser
