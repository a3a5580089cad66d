/*
 * Scans /proc once, recording each live process's parent and command name. It then counts the
 * WebKit web processes, and collects the ids of the network processes, among those whose chain of
 * parents reaches this process.
 */
#include "EngineProcesses.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace tamberlyne::testing {

EngineProcesses engineProcesses() {
  std::map<int, int> parentOf;
  std::map<int, std::string> nameOf;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only numeric entries are processes; one that exits during the scan fails the getline and is
    // skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    // Zombies are skipped: they have already exited and are only waiting to be reaped.
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || state == 'Z') continue;
    const int pid = std::stoi(name);
    parentOf[pid] = parent;
    nameOf[pid] = line.substr(open + 1, close - open - 1);
  }
  const auto isOurs = [&](int pid) {
    // The walk climbs through parents until it reaches pid 1 or a process missing from the map,
    // which ends it with 0.
    for (int ancestor = parentOf[pid]; ancestor > 1; ancestor = parentOf.contains(ancestor) ? parentOf[ancestor] : 0)
      if (ancestor == getpid()) return true;
    return false;
  };
  EngineProcesses found;
  for (const auto& [pid, name] : nameOf) {
    // The kernel keeps at most 15 characters of a command name, so the names are matched by
    // prefixes of that length.
    if (name.starts_with("WebKitWebProces") && isOurs(pid)) ++found.web;
    if (name.starts_with("WebKitNetworkPr") && isOurs(pid)) found.network.insert(pid);
  }
  return found;
}

}  // namespace tamberlyne::testing
