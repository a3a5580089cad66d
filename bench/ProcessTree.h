#pragma once
// What a process and everything it started cost so far, read from /proc: the web and network processes of a
// WebKit program are its descendants (through the sandbox's helpers), so a figure for the whole program sums them.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace tamberlyne::bench {

struct TreeUsage {
  std::int64_t pssKiB = 0;   // proportional set size: shared pages split between the processes that map them
  std::int64_t cpuMs = 0;    // user + system time of every live process, plus that of children they have reaped
  int processes = 0;
  std::int64_t rootPssKiB = 0;  // the measured process alone (the UI process)
  std::int64_t rootCpuMs = 0;
};

// The usage of `root` and all its live descendants at this moment.
TreeUsage measureTree(pid_t root);

// Nanoseconds on the monotonic clock, the one the harness stamps a program's start with.
std::int64_t monotonicNs();

// The line a bench program prints for the harness: "TB_BENCH <label> elapsed_ms=… pss_kib=… cpu_ms=… processes=… ui_pss_kib=… ui_cpu_ms=…",
// and "frames=…" (frames the program's windows painted) when given.
std::string reportLine(const std::string& label, double elapsedMs, const TreeUsage& usage, int frames = -1);

// Prints "TB_BENCH step:<name> elapsed_ms=…" (blanks in the name become underscores): a moment of the program's
// start-up or quit, counted from the start stamp, for the harness's step tables.
void reportStep(const std::string& name);

// The start stamp the harness passes in TB_BENCH_T0_NS; the program's own first moment when it is missing.
std::int64_t processStartNs();

}  // namespace tamberlyne::bench
