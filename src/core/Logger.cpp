#include "core/Logger.h"

#include <glib.h>

#include <cstdio>
#include <mutex>

#include "BundleInfo.h"

namespace tamberlyne::core {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

// Writes through GLib's journald writer directly: g_log at G_LOG_LEVEL_ERROR would abort the process.
void writeToJournal(std::string_view line) {
  static const std::string subsystem = [] {
    std::string id = bundle::kIdentifier;
    return id.empty() ? std::string("Tamberlyne") : id;
  }();
  const std::string message(line);
  const GLogField fields[] = {
      {"MESSAGE", message.c_str(), -1},
      {"PRIORITY", "3", -1},
      {"GLIB_DOMAIN", subsystem.c_str(), -1},
      {"SYSLOG_IDENTIFIER", subsystem.c_str(), -1},
      {"TB_CATEGORY", "App", -1},
  };
  const gsize count = G_N_ELEMENTS(fields);
  if (g_log_writer_journald(G_LOG_LEVEL_CRITICAL, fields, count, nullptr) == G_LOG_WRITER_HANDLED) return;
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

std::string formatLogLine(std::string_view message, std::string_view file, std::int64_t line) {
  std::string out = "❌ [";
  out.append(file);
  out += ':';
  out += std::to_string(line);
  out += "] ";
  out.append(message);
  return out;
}

void log(LogLevel level, std::string_view message, std::string_view file, std::int64_t line) {
  if (static_cast<std::uint8_t>(level) < static_cast<std::uint8_t>(LogLevel::error)) return;
  // ccache with a base directory hands the compiler paths relative to the build folder ("../src/core/X.cpp"), and it
  // does not tell the build's path maps apart, so a cached object may carry such a path.
  while (file.starts_with("../")) file.remove_prefix(3);
  if (file.starts_with("src/")) file.remove_prefix(4);
  const std::string text = formatLogLine(message, file, line);
  LogSink sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(text);
  } else {
    writeToJournal(text);
  }
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex());
  LogSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace tamberlyne::core
