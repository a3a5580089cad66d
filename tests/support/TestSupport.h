#pragma once
// Fakes and fixtures shared by the tests of every subsystem.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AnalyticsClient.h"
#include "core/AnalyticsManager.h"
#include "core/CrashReporter.h"
#include "core/CrashReportingManager.h"
#include "core/KeyValueStoring.h"
#include "core/Logger.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::testing {

// Collects written log lines for the life of the object.
class CapturingLogSink {
 public:
  CapturingLogSink();
  ~CapturingLogSink();
  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;  // some line contains the fragment
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  core::LogSink previous_;
};

class RecordingAnalyticsClient final : public core::AnalyticsClient {
 public:
  struct Event {
    std::string name;
    std::optional<nlohmann::ordered_json> parameters;
  };
  void logEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& parameters) override {
    events.push_back({name, parameters});
  }
  void setUserID(const std::optional<std::string>& id) override { userID = id; userIDSet = true; }
  void setCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
  std::vector<std::string> names() const;

  std::vector<Event> events;
  std::optional<std::string> userID;
  bool userIDSet = false;
  std::optional<bool> collectionEnabled;
};

class RecordingCrashReporter final : public core::CrashReporter {
 public:
  void setCollectionEnabled(bool enabled) override;
  void setCustomValue(const nlohmann::json& value, const std::string& key) override;
  void setUserID(const std::string& id) override;
  void log(const std::string& breadcrumb) override;
  void record(const core::NonFatalError& error) override;

  mutable std::mutex mutex;
  std::optional<bool> collectionEnabled;
  std::vector<std::pair<std::string, nlohmann::json>> customValues;  // in the order they were set
  std::optional<nlohmann::json> customValue(const std::string& key) const;  // the last value set
  std::optional<std::string> userID;
  std::vector<std::string> breadcrumbs;
  std::vector<core::NonFatalError> nonFatals;
};

// In-memory preferences.
class MemoryKeyValueStore final : public core::KeyValueStoring {
 public:
  std::optional<core::PreferenceValue> value(const std::string& key) const override;
  void setValue(std::optional<core::PreferenceValue> value, const std::string& key) override;
  void removeValue(const std::string& key) override { values.erase(key); }
  nlohmann::json values = nlohmann::json::object();
};

// Installs recording telemetry, a capturing log sink and a virtual main loop for one test; restores them after.
class TelemetryFixture : public ::testing::Test {
 protected:
  TelemetryFixture();
  ~TelemetryFixture() override;

  RecordingAnalyticsClient analytics;
  RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  core::VirtualMainLoop loop;
  CapturingLogSink logs;
};

// For the life of the object no thread can be started for background work: starting one fails as std::thread does
// when the user's thread or process limit is reached ("Resource temporarily unavailable").
class ThreadStartsFail {
 public:
  ThreadStartsFail();
  ~ThreadStartsFail();
  ThreadStartsFail(const ThreadStartsFail&) = delete;
  ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;
};

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A port on 127.0.0.1 that refuses connections for as long as the object lives: a socket is bound to it without
// listening, so no other socket (another test's listener, a listener of the code under test) can take the port
// meanwhile, as it can take a port that was picked and then closed.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The value of the first parameter `key` in the query of the URL `address`, read as a search engine reads a form
// ("&" parts the parameters, the first "=" a name from its value, "+" is a space, %XX a byte); none when the URL does
// not parse or has no such parameter.
std::optional<std::string> queryValue(const std::string& address, const std::string& key);

}  // namespace tamberlyne::testing
