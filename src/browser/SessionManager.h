#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Published.h"

namespace tamberlyne::browser {

// The faults the allocator reports instead of failing; each is recorded as a non-fatal report.
enum class SessionManagerFault { slotAccountingMismatch, invalidSlotIndexOnRelease, doubleReleaseOfSlot };

// The application-wide allocator of session slots: it bounds the open tabs of all windows, and a slot is the key of
// a window's proxy pool. The lowest free slot always wins. One instance, made at start-up; main loop only.
class SessionManager {
 public:
  explicit SessionManager(std::int64_t maxSessions);
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  std::optional<std::int64_t> acquireSessionSlot();
  void releaseSessionSlot(std::int64_t slot);

  std::int64_t maxSessions() const { return maxSessions_; }
  bool canCreateSession() const { return activeSessions.get() < maxSessions_; }
  bool isSlotInUse(std::int64_t slot) const;

  core::Published<std::int64_t> activeSessions{0};

 private:
  void setActiveSessions(std::int64_t value);

  std::int64_t maxSessions_;
  std::vector<bool> slotInUse_;
};

// The fault's user-facing description, e.g. "SessionManager: releaseSessionSlot called for slot 4 already free."
std::string describe(SessionManagerFault fault, std::int64_t first, std::int64_t second = 0);

}  // namespace tamberlyne::browser
