/*
 * Makes the engine directly, for binaries that link the WebKit side rather than load its module.
 */
#include "browser/gtk/WebKitEngineFactory.h"
#include "browser/gtk/WebKitWebEngine.h"

namespace tamberlyne::browser::gtk {

std::shared_ptr<WebKitWebEngine> makeWebKitWebEngine() { return std::make_shared<WebKitWebEngine>(); }

}  // namespace tamberlyne::browser::gtk
