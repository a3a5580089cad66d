// The WebKit side's entry points: the module's one exported function, and the direct factory of the binaries that
// link the WebKit side themselves.
#include "browser/gtk/WebKitEngineFactory.h"
#include "browser/gtk/WebKitWebEngine.h"

extern "C" __attribute__((visibility("default"))) tamberlyne::browser::gtk::WebKitWebEngine*
tamberlyne_make_webkit_engine() {
  return new tamberlyne::browser::gtk::WebKitWebEngine();
}
