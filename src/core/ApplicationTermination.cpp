/*
 * Holds one process-wide termination callback, which a request runs when one is installed.
 */
#include "core/ApplicationTermination.h"

namespace tamberlyne::core {
namespace {
std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}
}  // namespace

void requestApplicationTerminate() {
  // A copy of the handler runs, so the handler may replace itself while it runs.
  if (auto h = handler()) h();
}

void setApplicationTerminationHandler(std::function<void()> h) { handler() = std::move(h); }

}  // namespace tamberlyne::core
