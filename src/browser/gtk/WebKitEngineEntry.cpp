// The module's one exported function, which the program's factory (WebKitEngineModule.cpp) looks up. Binaries that
// link the WebKit side themselves make their engine in WebKitEngineDirect.cpp instead.
#include "browser/gtk/WebKitWebEngine.h"

extern "C" __attribute__((visibility("default"))) tamberlyne::browser::gtk::WebKitWebEngine*
tamberlyne_make_webkit_engine() {
  return new tamberlyne::browser::gtk::WebKitWebEngine();
}
