/*
 * Tracks objects through weak references, which expire when an object is finalised, so watching an
 * object never keeps it alive. expectAllDeleted drains the main loop before it checks them.
 */
#include "FinalizationWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "WidgetImage.h"

namespace tamberlyne::testing {

void FinalizationWatcher::assertObjectIsDeletedWhenTestFinishes(gpointer object, std::string what) {
  if (!object) return;
  // An object already watched is found by locking each weak reference and comparing addresses; a
  // null object returned early above.
  const bool known = std::any_of(entries_.begin(), entries_.end(),
                                 [object](const Entry& entry) { return entry.object.lock().get() == object; });
  if (!known) entries_.push_back({core::GWeakPtr<GObject>(G_OBJECT(object)), std::move(what)});
}

std::size_t FinalizationWatcher::deletedCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.object.expired(); }));
}

void FinalizationWatcher::expectAllDeleted(std::chrono::milliseconds bound) {
  pumpUntil([this] { return deletedCount() == entries_.size(); }, static_cast<int>(bound.count()));
  for (const auto& entry : entries_) {
    if (!entry.object.expired()) ADD_FAILURE() << entry.what << " was not freed by the end of the test";
  }
  // Cleared even after failures, so the watcher starts empty for whatever it watches next.
  entries_.clear();
}

}  // namespace tamberlyne::testing
