#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tamberlyne::core {

// The analytics client: log an event with parameters, the user identifier, the collection switch.
class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void logEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& parameters) = 0;
  virtual void setUserID(const std::optional<std::string>& userID) = 0;
  virtual void setCollectionEnabled(bool enabled) = 0;
};

// Our own client: events appended as JSON lines to analytics/events.jsonl under the state folder while collection
// is on. The file is kept below a size bound by rolling it over once.
class LocalAnalyticsClient final : public AnalyticsClient {
 public:
  explicit LocalAnalyticsClient(std::filesystem::path directory);
  void logEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& parameters) override;
  void setUserID(const std::optional<std::string>& userID) override;
  void setCollectionEnabled(bool enabled) override;

  std::filesystem::path eventsFile() const { return directory_ / "events.jsonl"; }

 private:
  std::mutex mutex_;
  std::filesystem::path directory_;
  std::optional<std::string> userID_;
  bool collectionEnabled_ = false;
  bool writeFailureReported_ = false;
};

}  // namespace tamberlyne::core
