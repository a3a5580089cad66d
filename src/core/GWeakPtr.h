#pragma once
#include <glib-object.h>

#include "core/GObjectPtr.h"

namespace tamberlyne::core {

// A weak reference to a GObject: it keeps the object alive no longer than its owners do and reads empty once the
// object is gone. GLib keeps the address of every live GWeakRef and clears it when the object goes, so a GWeakRef
// must be cleared before its memory is freed; this holder initialises and clears its own. A copy is a weak reference
// of its own to the same object (a GWeakRef cannot be moved, so a move copies too).
template <typename T>
class GWeakPtr {
 public:
  GWeakPtr() { g_weak_ref_init(&ref_, nullptr); }
  explicit GWeakPtr(T* object) { g_weak_ref_init(&ref_, object); }
  GWeakPtr(const GWeakPtr& other) { g_weak_ref_init(&ref_, other.lock().get()); }
  GWeakPtr& operator=(const GWeakPtr& other) {
    if (this != &other) g_weak_ref_set(&ref_, other.lock().get());
    return *this;
  }
  ~GWeakPtr() { g_weak_ref_clear(&ref_); }

  // A strong reference while the object lives, else an empty one.
  GObjectPtr<T> lock() const { return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_))); }
  bool expired() const { return !lock(); }
  void reset(T* object = nullptr) { g_weak_ref_set(&ref_, object); }

 private:
  mutable GWeakRef ref_;
};

}  // namespace tamberlyne::core
