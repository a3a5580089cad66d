// The program's factory: loads the WebKit module (and with it WebKit's libraries) the first time an engine is made.
// The module's code calls back into the program (logging, the main loop, the relay, the browser model), which the
// program exports for it.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/gtk/WebKitEngineFactory.h"
#include "browser/gtk/WebKitWebEngine.h"

namespace tamberlyne::browser::gtk {
namespace {

using MakeEngine = WebKitWebEngine* (*)();

// The program's own module first: where `cmake --install` puts it relative to the program, under whichever prefix
// it was installed to; then beside the program (the build tree, a copied program); then where the configured
// install puts it, and where the build made it (the benchmarks run from their own folder).
std::vector<std::filesystem::path> candidates() {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    paths.push_back((self.parent_path() / TB_WEBKIT_MODULE_FROM_PROGRAM).lexically_normal());
    paths.push_back(self.parent_path() / TB_WEBKIT_MODULE_NAME);
  }
  paths.emplace_back(TB_WEBKIT_MODULE_INSTALLED);
  paths.emplace_back(TB_WEBKIT_MODULE_BUILT);
  return paths;
}

// Loads the first module found. One that does not load is the installation's fault, said as the reason: a module
// further down the list may come from another build, whose code does not fit this program's.
MakeEngine loadModule() {
  const auto paths = candidates();
  const auto found = std::find_if(paths.begin(), paths.end(), [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
  });
  if (found == paths.end()) {
    std::string folders;
    for (const auto& path : paths) folders += (folders.empty() ? "" : ", ") + path.parent_path().string();
    throw std::runtime_error(std::string(TB_WEBKIT_MODULE_NAME) + " was found in none of " + folders);
  }
  // Kept for the life of the process: its code and types stay in use until exit.
  // Bound at once: a symbol the program does not export is an error here, not a crash at its first call.
  void* module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* reason = ::dlerror();  // names the file
    throw std::runtime_error(reason ? reason : found->string() + " could not be loaded");
  }
  auto make = reinterpret_cast<MakeEngine>(::dlsym(module, "tamberlyne_make_webkit_engine"));
  if (!make) throw std::runtime_error(found->string() + " has no entry point");
  return make;
}

}  // namespace

std::shared_ptr<WebKitWebEngine> makeWebKitWebEngine() {
  static const MakeEngine make = loadModule();
  // Destroyed through its base: the engine's own destructor is the module's, reached through its virtual table.
  return std::shared_ptr<WebKitWebEngine>(make(), [](WebKitWebEngine* engine) { delete static_cast<WebEngine*>(engine); });
}

}  // namespace tamberlyne::browser::gtk
