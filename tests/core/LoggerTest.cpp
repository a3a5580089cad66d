/*
 * Checks the logger: `log(level, message, file, line)` passes only error-level lines to the
 * current sink, formatted as `❌ [file:line] message`. Each test's `CapturingLogSink` collects the
 * lines written while it exists. File paths are shortened to start at the source tree, and a null
 * sink falls back to the default writer without aborting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Logger.h"

namespace tamberlyne::core {
namespace {

using testing::CapturingLogSink;

struct LevelCase {
  LogLevel level;
  std::vector<std::string> written;
};

TEST(Logger, WritesOnlyErrorsInTheExactLineFormat) {
  const LevelCase cases[] = {
      {LogLevel::debug, {}},
      {LogLevel::info, {}},
      {LogLevel::warning, {}},
      {LogLevel::error, {"❌ [core/WindowManager.cpp:228] launch aborted"}},
  };
  for (const auto& c : cases) {
    // A fresh sink per case keeps lines from one level out of the next case's check.
    CapturingLogSink sink;
    log(c.level, "launch aborted", "core/WindowManager.cpp", 228);
    EXPECT_EQ(sink.lines(), c.written) << "level " << static_cast<int>(c.level);
  }
}

TEST(Logger, EmptyMessageKeepsTheTrailingBlank) {
  CapturingLogSink sink;
  log(LogLevel::error, "", "f.cpp", 7);
  // The blank after `]` stays even when the message is empty.
  EXPECT_EQ(sink.lines(), std::vector<std::string>{"❌ [f.cpp:7] "});
}

TEST(Logger, FormatsLargeAndNegativeLinesInDecimalAndKeepsTheMessageAsIs) {
  // 9,000,000,000 is too large for 32 bits, so the line number must be of a wider type. Newlines
  // and the emoji in the message pass through unchanged.
  EXPECT_EQ(formatLogLine("a\nb ❌", "x/y.cpp", 9'000'000'000), "❌ [x/y.cpp:9000000000] a\nb ❌");
  EXPECT_EQ(formatLogLine("m", "", -1), "❌ [:-1] m");
}

TEST(Logger, MacrosNameTheCallersFileRelativeToTheSourceTreeAndLine) {
  CapturingLogSink sink;
  TB_LOG_WARNING("dropped");
  // `__LINE__ + 1` is the line of the `TB_LOG_ERROR` call that follows.
  const auto line = __LINE__ + 1;
  TB_LOG_ERROR("kept");
  EXPECT_EQ(sink.lines(), std::vector<std::string>{"❌ [tests/core/LoggerTest.cpp:" + std::to_string(line) + "] kept"});
}

// Leading `../` segments and a `src/` folder are removed; a `tests/` folder stays in the shown
// path.
TEST(Logger, PositionsFromPathsRelativeToTheBuildFolderStartAtTheSourceTree) {
  const std::pair<const char*, const char*> cases[] = {
      {"../src/core/X.cpp", "core/X.cpp"},
      {"../../src/core/X.cpp", "core/X.cpp"},
      {"../tests/core/Y.cpp", "tests/core/Y.cpp"},
      {"core/X.cpp", "core/X.cpp"},
  };
  for (const auto& [file, shown] : cases) {
    CapturingLogSink sink;
    log(LogLevel::error, "m", file, 7);
    EXPECT_EQ(sink.lines(), std::vector<std::string>{std::string("❌ [") + shown + ":7] m"}) << file;
  }
}

TEST(Logger, LinesFromSeveralThreadsAllArrive) {
  CapturingLogSink sink;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) log(LogLevel::error, "worker", "w.cpp", i);
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads write 100 lines each, and all 400 lines must arrive.
  EXPECT_EQ(sink.lines().size(), 400u);
}

// Without a sink the journal writer (or standard error) is used; GLib's own error level would abort the process.
TEST(Logger, DefaultWriterNeverAbortsAndDropsWarningsEvenWithAllDebugOutputOn) {
  ::setenv("G_MESSAGES_DEBUG", "all", 1);
  // A null sink selects the default writer. The returned previous sink is put back afterwards.
  const auto previous = setLogSink(nullptr);
  ::testing::internal::CaptureStderr();
  log(LogLevel::warning, "not shown", "f.cpp", 1);
  const auto afterWarning = ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  log(LogLevel::error, "still running", "f.cpp", 2);
  const auto afterError = ::testing::internal::GetCapturedStderr();
  setLogSink(previous);
  // Even with `G_MESSAGES_DEBUG=all`, a warning writes nothing to standard error.
  EXPECT_EQ(afterWarning, "");
  // Either the journal took the line or standard error shows it; in both cases this process is still alive.
  if (!afterError.empty()) {
    EXPECT_EQ(afterError, "❌ [f.cpp:2] still running\n");
  }
}

}  // namespace
}  // namespace tamberlyne::core
