#pragma once
#include <memory>

#include "core/Published.h"

namespace tamberlyne::browser {

class BrowserWindowState;

// Which browser window the application menu commands act on: the one whose root view appeared last. Holds the state
// strongly while registered; main loop only.
class ActiveBrowserStateProvider {
 public:
  static ActiveBrowserStateProvider& shared();

  core::Published<std::shared_ptr<BrowserWindowState>> current;

  void registerState(std::shared_ptr<BrowserWindowState> state) { current.set(std::move(state)); }
  // Only the state still registered is removed: an older window going away leaves the last one in charge.
  void unregisterState(const BrowserWindowState* state) {
    if (current.get() && current.get().get() == state) current.set(nullptr);
  }
};

}  // namespace tamberlyne::browser
