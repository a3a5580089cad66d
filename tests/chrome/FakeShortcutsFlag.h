#pragma once
#include "chrome/ShortcutsFlagSource.h"

namespace tamberlyne::testing {

// The remote shortcuts switch, set by the test; `fetched` is emitted by hand.
class FakeShortcutsFlag final : public chrome::ShortcutsFlagSource {
 public:
  bool shortcutsEnabled() override { return enabled; }
  sigc::signal<void()>& fetched() override { return fetched_; }
  bool enabled = true;

 private:
  sigc::signal<void()> fetched_;
};

}  // namespace tamberlyne::testing
