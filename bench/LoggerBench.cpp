// How much a dropped log level costs next to a written error line, measured side by side in one run.
// Read the counters as a ratio; absolute times depend on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/Logger.h"

namespace {

using tamberlyne::core::LogLevel;

// Both levels interleaved in one loop into a sink that discards, so that the ratio is taken under the same
// conditions. The message is built once: callers compose it before calling, so only `log` is measured.
void BM_LogErrorToDroppedRatio(benchmark::State& state) {
  const auto previous = tamberlyne::core::setLogSink([](std::string_view line) { benchmark::DoNotOptimize(line); });
  const std::string message = "Remote config fetch failed - The request timed out.";
  constexpr int kCalls = 1000;
  std::chrono::nanoseconds dropped{0}, written{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) tamberlyne::core::log(LogLevel::warning, message, "core/X.cpp", i);
    const auto middle = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) tamberlyne::core::log(LogLevel::error, message, "core/X.cpp", i);
    const auto end = std::chrono::steady_clock::now();
    dropped += middle - start;
    written += end - middle;
  }
  tamberlyne::core::setLogSink(previous);
  const double calls = static_cast<double>(state.iterations()) * kCalls;
  state.counters["dropped_ns"] = static_cast<double>(dropped.count()) / calls;
  state.counters["error_ns"] = static_cast<double>(written.count()) / calls;
  state.counters["error_per_dropped"] =
      static_cast<double>(written.count()) / std::max(1.0, static_cast<double>(dropped.count()));
}

BENCHMARK(BM_LogErrorToDroppedRatio);

}  // namespace

BENCHMARK_MAIN();
