#pragma once
#include <sigc++/sigc++.h>

#include <functional>
#include <utility>

#include "core/ScopedConnection.h"

namespace tamberlyne::core {

// An observable value: views and models observe it and hold the connection they get back for as long as they
// watch; dropping it ends the watch at once, so `observe` insists on being kept. Main thread only. Setting an equal
// value still notifies, as a published property does.
template <typename T>
class Published {
 public:
  Published() = default;
  explicit Published(T initial) : value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  const T& operator()() const { return value_; }
  operator const T&() const { return value_; }

  void set(T value) {
    value_ = std::move(value);
    changed_.emit(value_);
  }
  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Edits the value in place, then notifies once.
  template <typename F>
  void modify(F&& edit) {
    edit(value_);
    changed_.emit(value_);
  }

  sigc::signal<void(const T&)>& changed() { return changed_; }
  [[nodiscard]] ScopedConnection observe(std::function<void(const T&)> slot) {
    return ScopedConnection(changed_.connect(std::move(slot)));
  }

 private:
  T value_{};
  sigc::signal<void(const T&)> changed_;
};

}  // namespace tamberlyne::core
