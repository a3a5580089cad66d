#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tamberlyne::core {

enum class LogLevel : std::uint8_t { debug = 0, info = 1, warning = 2, error = 3 };

// Where written lines go. The default sink writes to the systemd journal (subsystem = bundle identifier,
// category "App"), falling back to standard error; tests install a capturing sink.
using LogSink = std::function<void(std::string_view line)>;

// Only error-level lines are written; lower levels return before anything is formatted.
void log(LogLevel level, std::string_view message, std::string_view file, std::int64_t line);

// Formats an error line exactly as it is written: "❌ [file:line] message".
std::string formatLogLine(std::string_view message, std::string_view file, std::int64_t line);

// Replaces the sink (nullptr restores the journal). Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace tamberlyne::core

// Call sites pass their own position; __FILE__ is mapped relative to src/ by the build.
#define TB_LOG(level, message) ::tamberlyne::core::log((level), (message), __FILE__, __LINE__)
#define TB_LOG_DEBUG(message) TB_LOG(::tamberlyne::core::LogLevel::debug, message)
#define TB_LOG_INFO(message) TB_LOG(::tamberlyne::core::LogLevel::info, message)
#define TB_LOG_WARNING(message) TB_LOG(::tamberlyne::core::LogLevel::warning, message)
#define TB_LOG_ERROR(message) TB_LOG(::tamberlyne::core::LogLevel::error, message)
