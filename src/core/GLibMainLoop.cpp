#include "core/GLibMainLoop.h"

#include <glib.h>

#include "core/ExceptionBoundary.h"

namespace tamberlyne::core {
namespace {

struct PendingJob {
  MainLoop::Job job;
  std::shared_ptr<bool> cancelled;
};

gboolean runPending(gpointer data) {
  auto* pending = static_cast<PendingJob*>(data);
  if (!pending->cancelled || !*pending->cancelled) {
    if (pending->cancelled) *pending->cancelled = true;
    try {
      pending->job();
    } catch (...) {
      reportCaughtException(ExceptionBoundary::mainLoopJob);
    }
  }
  return G_SOURCE_REMOVE;
}

void destroyPending(gpointer data) { delete static_cast<PendingJob*>(data); }

// The program's jobs and timers run after WebKit's messages from its processes (dispatched at 100) and before GTK's
// layout and painting (120), so what a job changes shows in the next frame. At G_PRIORITY_DEFAULT, jobs ready on
// every pass (a burst of the program's own work) kept those messages waiting for seconds: WebKit then took its
// network process for unresponsive and killed it, and with it every tab's cookies and storage.
constexpr int kJobPriority = G_PRIORITY_HIGH_IDLE + 10;

}  // namespace

void GLibMainLoop::post(Job job) {
  // An idle source, not g_main_context_invoke: invoke runs the job at once when called on the main thread, which
  // would re-enter the caller instead of running after the current work.
  auto* pending = new PendingJob{std::move(job), nullptr};
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, kJobPriority);
  g_source_set_callback(source, runPending, pending, destroyPending);
  g_source_attach(source, nullptr);  // thread-safe; wakes the main context
  g_source_unref(source);
}

TimerHandle GLibMainLoop::postAfter(std::chrono::milliseconds delay, Job job) {
  auto cancelled = std::make_shared<bool>(false);
  auto* pending = new PendingJob{std::move(job), cancelled};
  const auto ms = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
  g_timeout_add_full(kJobPriority, ms, runPending, pending, destroyPending);
  return TimerHandle(cancelled);
}

}  // namespace tamberlyne::core
