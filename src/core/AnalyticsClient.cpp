/*
 * LocalAnalyticsClient writes each event as one JSON line, appended with mode 0600 to a file in
 * its directory. All three methods share one mutex, so calls from several threads do not
 * interleave. Collection starts off, so nothing is written until setCollectionEnabled(true).
 */
#include "core/AnalyticsClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {
// 4 MiB, that is 4,194,304 bytes.
constexpr std::uintmax_t kMaxEventsFileBytes = 4 * 1024 * 1024;

// Appends in one write to a file only the user can read (the lines carry the user identifier).
bool appendPrivately(const std::filesystem::path& file, const std::string& text) {
  // The 0600 mode applies only when the file is created; O_APPEND keeps concurrent writers at the
  // end.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const auto n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // An interrupted write is retried; zero bytes or any other error stops the loop.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Success needs both the full text written and a clean close.
  return ::close(fd) == 0 && done == text.size();
}

}  // namespace

LocalAnalyticsClient::LocalAnalyticsClient(std::filesystem::path directory) : directory_(std::move(directory)) {}

void LocalAnalyticsClient::logEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& parameters) {
  std::lock_guard lock(mutex_);
  if (!collectionEnabled_) return;
  nlohmann::ordered_json line;
  line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
  line["name"] = name;
  if (parameters) line["parameters"] = *parameters;
  if (userID_) line["user_id"] = *userID_;
  std::error_code ec;
  ensurePrivateDirectory(directory_);
  const auto file = eventsFile();
  // The size is checked before writing, so the file can pass the bound by one line. The rename
  // replaces any earlier events.1.jsonl, so only one old file is kept.
  if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) > kMaxEventsFileBytes) {
    std::filesystem::rename(file, directory_ / "events.1.jsonl", ec);
  }
  // Invalid UTF-8 in a parameter text is written replaced rather than throwing out of the caller.
  const auto text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // A failure is logged once, then stays quiet until a write succeeds again.
  if (appendPrivately(file, text)) {
    writeFailureReported_ = false;
  } else if (!writeFailureReported_) {
    writeFailureReported_ = true;
    TB_LOG_ERROR("Analytics: cannot write " + file.string());
  }
}

void LocalAnalyticsClient::setUserID(const std::optional<std::string>& userID) {
  std::lock_guard lock(mutex_);
  userID_ = userID;
}

void LocalAnalyticsClient::setCollectionEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  collectionEnabled_ = enabled;
}

}  // namespace tamberlyne::core
