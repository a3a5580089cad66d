/*
 * Turns the exception being handled at a boundary into one error log line and one non-fatal crash
 * report. The text names the exception's type, the place it stopped and its own message. The type
 * comes from the C++ ABI's record of the current exception, and the message comes from rethrowing
 * it, so both exported functions work only inside a catch block.
 */
#include "core/ExceptionBoundary.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/CrashReportingManager.h"
#include "core/Logger.h"

namespace tamberlyne::core {
namespace {

// Each enumerator has a case; the final return covers a boundary value cast from a number outside
// them.
const char* placeOf(ExceptionBoundary boundary) {
  switch (boundary) {
    case ExceptionBoundary::signalHandler:
      return "a signal handler";
    case ExceptionBoundary::mainLoopJob:
      return "a main-loop job";
    case ExceptionBoundary::callback:
      return "a GLib callback";
    case ExceptionBoundary::workerThread:
      return "a worker thread";
  }
  return "a handler";
}

std::string typeOfCurrentException() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "unknown type";
  int status = 0;
  // __cxa_demangle allocates the name with malloc, hence free as the deleter; when demangling
  // fails, status is nonzero and the raw mangled name is used instead.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

}  // namespace

std::string textOfCaughtException() {
  try {
    // Rethrowing the exception in flight lets the catch clauses sort it by type; anything not
    // derived from std::exception gets a fixed text.
    throw;
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "(no text)";
  }
}

void reportCaughtException(ExceptionBoundary boundary) noexcept {
  try {
    const std::string description =
        typeOfCurrentException() + " thrown in " + placeOf(boundary) + ": " + textOfCaughtException();
    TB_LOG_ERROR("Caught an exception at the boundary - " + description);
    CrashReportingManager::shared().recordNonFatal(
        NonFatalError{"UncaughtException", static_cast<std::int64_t>(boundary), description, {}});
  } catch (...) {
    // Memory ran out while telling of it: nothing more can be said, and the program still goes on.
  }
}

}  // namespace tamberlyne::core
