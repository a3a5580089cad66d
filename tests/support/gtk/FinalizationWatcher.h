#pragma once
// Proves that objects a test let go of were freed, as WebKit's own API tests do with
// assertObjectIsDeletedWhenTestFinishes: a test names each object it expects to be gone by its end; at teardown the
// watcher lets the main loop finish the teardown work still queued and fails the test for every one still alive.
#include <glib-object.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/GWeakPtr.h"

namespace tamberlyne::testing {

class FinalizationWatcher {
 public:
  // Watches the object (weakly); watching one again changes nothing.
  void assertObjectIsDeletedWhenTestFinishes(gpointer object, std::string what);
  // Runs the main context until every watched object is gone (bounded: the bound keeps a leak from hanging the
  // test and is no pass condition), adds a failure for each one left, then forgets them all.
  void expectAllDeleted(std::chrono::milliseconds bound = std::chrono::seconds(30));

  std::size_t watchedCount() const { return entries_.size(); }
  std::size_t deletedCount() const;

 private:
  struct Entry {
    core::GWeakPtr<GObject> object;
    std::string what;
  };
  std::vector<Entry> entries_;
};

}  // namespace tamberlyne::testing
