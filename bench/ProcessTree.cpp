/*
 * Measures the CPU time and proportional memory of a process and all its live descendants from
 * /proc, and formats the TB_BENCH lines the harness reads. measureTree first snapshots every
 * process's parent and tick count, indexes children by parent, then walks down from the root,
 * summing milliseconds and Pss. Times in the reports are measured on the monotonic clock from
 * processStartNs, which is fixed on its first call.
 */
#include "ProcessTree.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace tamberlyne::bench {
namespace {

struct Stat {
  pid_t ppid = 0;
  std::int64_t ticks = 0;  // utime + stime + cutime + cstime
};

// /proc/PID/stat: the command name sits in parentheses and may hold spaces, so fields are counted after the last ')'.
bool readStat(pid_t pid, Stat& stat) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return false;
  const auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  // close + 2 skips the ')' and the blank after it, so the first field read is the state.
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // After the name: state(0) ppid(1) … utime(11) stime(12) cutime(13) cstime(14).
  if (f.size() < 15) return false;
  stat.ppid = static_cast<pid_t>(std::stol(f[1]));
  // cutime and cstime add the time of children this process has reaped, so work of processes that
  // have already exited stays counted.
  stat.ticks = std::stoll(f[11]) + std::stoll(f[12]) + std::stoll(f[13]) + std::stoll(f[14]);
  return true;
}

std::int64_t readPssKiB(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(file, line);) {
    // stoll skips the blanks after the label and stops at " kB"; a process that has gone or a file
    // without the line gives 0.
    if (line.rfind("Pss:", 0) == 0) return std::stoll(line.substr(4));
  }
  return 0;
}

}  // namespace

TreeUsage measureTree(pid_t root) {
  std::map<pid_t, Stat> all;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      // Entries that are not wholly a positive number, such as self, are skipped.
      if (pid <= 0 || *end != '\0') continue;
      Stat stat;
      if (readStat(static_cast<pid_t>(pid), stat)) all[static_cast<pid_t>(pid)] = stat;
    }
    ::closedir(proc);
  }
  std::multimap<pid_t, pid_t> children;
  // Parent to child index; a parent with several children has several entries.
  for (const auto& [pid, stat] : all) children.emplace(stat.ppid, pid);

  TreeUsage usage;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    const auto found = all.find(pid);
    // A process that was not in the snapshot (the root included) adds nothing and its children are
    // not visited.
    if (found == all.end()) continue;
    ++usage.processes;
    // Ticks become milliseconds: 250 ticks at 100 ticks per second give 2500 ms.
    const std::int64_t cpuMs = found->second.ticks * 1000 / ticksPerSecond;
    const std::int64_t pssKiB = readPssKiB(pid);
    usage.cpuMs += cpuMs;
    usage.pssKiB += pssKiB;
    if (pid == root) {
      usage.rootCpuMs = cpuMs;
      usage.rootPssKiB = pssKiB;
    }
    const auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return usage;
}

std::int64_t monotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds combined into one count in 64 bits.
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string reportLine(const std::string& label, double elapsedMs, const TreeUsage& usage, int frames) {
  std::ostringstream line;
  line.setf(std::ios::fixed);
  line.precision(1);
  line << "TB_BENCH " << label << " elapsed_ms=" << elapsedMs << " pss_kib=" << usage.pssKiB
       << " cpu_ms=" << usage.cpuMs << " processes=" << usage.processes << " ui_pss_kib=" << usage.rootPssKiB
       << " ui_cpu_ms=" << usage.rootCpuMs;
  // The default of -1 leaves frames off the line.
  if (frames >= 0) line << " frames=" << frames;
  return line.str();
}

void reportStep(const std::string& name) {
  std::string label = name;
  for (auto& c : label)
    if (c == ' ') c = '_';
  std::printf("TB_BENCH step:%s elapsed_ms=%.1f\n", label.c_str(),
              static_cast<double>(monotonicNs() - processStartNs()) / 1e6);
  std::fflush(stdout);
}

std::int64_t processStartNs() {
  // The static is set once, so the first caller fixes the stamp; a program calls this first so
  // that a missing TB_BENCH_T0_NS falls back to the earliest moment.
  static const std::int64_t start = []() -> std::int64_t {
    if (const char* stamp = std::getenv("TB_BENCH_T0_NS")) return std::stoll(stamp);
    return monotonicNs();
  }();
  return start;
}

}  // namespace tamberlyne::bench
