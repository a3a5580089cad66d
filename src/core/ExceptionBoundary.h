#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace tamberlyne::core {

// The places where GLib or a thread of ours calls the program. What a handler throws stops there: it is logged with
// its type and text, recorded as a non-fatal report, and the program goes on with every window as it was. A caught
// exception is still a fault to mend; the boundary only keeps one failed handler from ending the whole program.
enum class ExceptionBoundary : std::int64_t {
  signalHandler = 1,  // a gtkmm signal handler or Glib source (glibmm's exception handler)
  mainLoopJob = 2,    // a job posted to the main loop
  callback = 3,       // a raw C callback: a GObject signal, an asynchronous call's answer
  workerThread = 4,   // the body of a thread of our own
};

// Call only from inside a catch block: logs and reports the exception being handled. Never throws.
void reportCaughtException(ExceptionBoundary boundary) noexcept;
// Call only from inside a catch block: the text of the exception being handled (what() of a std::exception).
std::string textOfCaughtException();

namespace detail {

template <typename Invoke, typename Signature>
struct GuardedCallback;

template <typename Invoke, typename R, typename... Args>
struct GuardedCallback<Invoke, R (*)(Args...)> {
  static R call(Args... args) noexcept {
    try {
      return Invoke{}(args...);
    } catch (...) {
      reportCaughtException(ExceptionBoundary::callback);
    }
    // Answered as if the handler had done nothing: FALSE, no object.
    if constexpr (!std::is_void_v<R>) return R();
  }
};

template <auto Function>
struct Calls {
  template <typename... Args>
  decltype(auto) operator()(Args&&... args) const {
    return Function(std::forward<Args>(args)...);
  }
};

}  // namespace detail

// A C callback (for g_signal_connect, a GAsyncReadyCallback, ...) of the same signature that runs `Function`
// inside the boundary: guardedCallback<&onLoadChanged>().
template <auto Function>
constexpr auto guardedCallback() {
  return &detail::GuardedCallback<detail::Calls<Function>, decltype(Function)>::call;
}

// The same for a lambda without captures: guardedCallback([](GObject*, GAsyncResult*, gpointer) { ... }).
template <typename Lambda>
constexpr auto guardedCallback(Lambda) {
  static_assert(std::is_empty_v<Lambda>, "a C callback carries its state in its user data, not in captures");
  return &detail::GuardedCallback<Lambda, decltype(+Lambda{})>::call;
}

}  // namespace tamberlyne::core
