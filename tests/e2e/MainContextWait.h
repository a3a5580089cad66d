#pragma once
// Runs the default GLib main context until a condition holds, never longer than the time given.
#include <glib.h>

#include <chrono>
#include <functional>

namespace tamberlyne::e2e {

inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A periodic wake-up so a quiet context still rechecks the deadline.
  const guint ticker = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool result = done();
  while (!result && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    result = done();
  }
  g_source_remove(ticker);
  return result;
}

// Lets the context run for a while (for "nothing else happens" checks).
inline void runFor(std::chrono::milliseconds duration) {
  runUntil([] { return false; }, duration);
}

}  // namespace tamberlyne::e2e
