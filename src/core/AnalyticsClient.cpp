#include "core/AnalyticsClient.h"

#include <chrono>
#include <fstream>

#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {
constexpr std::uintmax_t kMaxEventsFileBytes = 4 * 1024 * 1024;
}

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
  if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) > kMaxEventsFileBytes) {
    std::filesystem::rename(file, directory_ / "events.1.jsonl", ec);
  }
  std::ofstream out(file, std::ios::app);
  out << line.dump() << '\n';
  if (!out && !writeFailureReported_) {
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
