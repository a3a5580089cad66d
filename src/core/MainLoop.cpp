/*
 * Holds the process's main loop pointer; mainLoop throws logic_error when called before
 * setMainLoop supplies one.
 */
#include "core/MainLoop.h"

#include <stdexcept>

namespace tamberlyne::core {
namespace {
MainLoop* gMainLoop = nullptr;
}

MainLoop& mainLoop() {
  if (!gMainLoop) throw std::logic_error("main loop used before start-up set it");
  return *gMainLoop;
}

void setMainLoop(MainLoop* loop) { gMainLoop = loop; }

}  // namespace tamberlyne::core
