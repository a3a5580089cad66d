#pragma once
// WebKit's helper processes below this test's process, found through /proc.
#include <set>

namespace tamberlyne::testing {

struct EngineProcesses {
  int web = 0;
  std::set<int> network;  // their ids: the engine starts a new one in place of one it found unresponsive
  int total() const { return web + static_cast<int>(network.size()); }
};

// The live web and network processes descended from this process (through the sandbox's helpers).
EngineProcesses engineProcesses();

}  // namespace tamberlyne::testing
