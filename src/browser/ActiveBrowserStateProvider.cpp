/*
 * Returns the single process-wide provider, made on first use and kept until the program exits.
 */
#include "browser/ActiveBrowserStateProvider.h"

#include "browser/BrowserWindowState.h"

namespace tamberlyne::browser {

ActiveBrowserStateProvider& ActiveBrowserStateProvider::shared() {
  static ActiveBrowserStateProvider provider;
  return provider;
}

}  // namespace tamberlyne::browser
