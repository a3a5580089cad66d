#pragma once
#include <sigc++/sigc++.h>

namespace tamberlyne::chrome {

// The remote switch that gates most menu commands, read afresh at every evaluation; `fetched` fires after every
// remote-configuration fetch, when the switch may have changed.
class ShortcutsFlagSource {
 public:
  virtual ~ShortcutsFlagSource() = default;
  virtual bool shortcutsEnabled() = 0;
  virtual sigc::signal<void()>& fetched() = 0;
};

}  // namespace tamberlyne::chrome
