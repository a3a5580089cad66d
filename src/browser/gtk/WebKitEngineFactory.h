#pragma once
// Where the process's WebKit engine comes from. The program loads the WebKit side as a module when it makes its
// engine, so that WebKit and its libraries are not loaded while only the launcher is on screen; tests and tools
// that link the WebKit side make the engine directly. Each binary links exactly one of the two definitions.
#include <memory>

namespace tamberlyne::browser::gtk {

class WebKitWebEngine;

// A new engine with the default options. Throws std::runtime_error when the WebKit module cannot be loaded.
std::shared_ptr<WebKitWebEngine> makeWebKitWebEngine();

}  // namespace tamberlyne::browser::gtk
