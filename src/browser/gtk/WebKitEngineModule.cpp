// The program's factory: loads the WebKit module (and with it WebKit's libraries) the first time an engine is made.
// The module's code calls back into the program (logging, the main loop, the relay, the browser model), which the
// program exports for it.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/gtk/WebKitEngineFactory.h"
#include "browser/gtk/WebKitWebEngine.h"

namespace tamberlyne::browser::gtk {
namespace {

using MakeEngine = WebKitWebEngine* (*)();

// Beside the program first (the build tree and a copied program), then where `cmake --install` puts it, then where
// the build made it (the benchmarks run from their own folder).
std::vector<std::filesystem::path> candidates() {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) paths.push_back(self.parent_path() / TB_WEBKIT_MODULE_NAME);
  paths.emplace_back(TB_WEBKIT_MODULE_INSTALLED);
  paths.emplace_back(TB_WEBKIT_MODULE_BUILT);
  return paths;
}

MakeEngine loadModule() {
  std::string reasons;
  for (const auto& path : candidates()) {
    if (!std::filesystem::exists(path)) continue;
    // Kept for the life of the process: its code and types stay in use until exit.
    // Bound at once: a symbol the program does not export is an error here, not a crash at its first call.
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (auto make = reinterpret_cast<MakeEngine>(::dlsym(module, "tamberlyne_make_webkit_engine"))) return make;
      reasons += path.string() + ": no entry point; ";
    } else {
      reasons += std::string(::dlerror()) + "; ";
    }
  }
  throw std::runtime_error("the web engine module could not be loaded: " +
                           (reasons.empty() ? std::string("not found") : reasons));
}

}  // namespace

std::shared_ptr<WebKitWebEngine> makeWebKitWebEngine() {
  static const MakeEngine make = loadModule();
  // Destroyed through its base: the engine's own destructor is the module's, reached through its virtual table.
  return std::shared_ptr<WebKitWebEngine>(make(), [](WebKitWebEngine* engine) { delete static_cast<WebEngine*>(engine); });
}

}  // namespace tamberlyne::browser::gtk
