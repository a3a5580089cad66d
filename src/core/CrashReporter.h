#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace tamberlyne::core {

// A non-fatal error as the crash reporter records it: domain, code, description and extra information.
struct NonFatalError {
  std::string domain;
  std::int64_t code = 0;
  std::string localizedDescription;
  nlohmann::ordered_json userInfo = nlohmann::ordered_json::object();
  bool operator==(const NonFatalError&) const = default;
};

// The crash-report client. Safe to call from any thread: the service client reports from its worker.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual void setCollectionEnabled(bool enabled) = 0;
  // A null value removes the key.
  virtual void setCustomValue(const nlohmann::json& value, const std::string& key) = 0;
  virtual void setUserID(const std::string& userID) = 0;
  virtual void log(const std::string& breadcrumb) = 0;
  virtual void record(const NonFatalError& error) = 0;
};

// Our own crash reporter: custom keys, user identifier and a bounded breadcrumb ring kept in memory; non-fatal
// reports written as JSON files under crash/ in the state folder while collection is on; a fatal-signal handler
// that writes the crashing run's breadcrumbs and keys before the process dies. The folder keeps only the newest
// kMaxReports reports, so a fault repeated in a loop (or a crash at every start) cannot fill the disk.
class LocalCrashReporter final : public CrashReporter {
 public:
  static constexpr std::size_t kMaxBreadcrumbs = 64;
  static constexpr std::size_t kMaxReports = 100;

  explicit LocalCrashReporter(std::filesystem::path directory);
  ~LocalCrashReporter() override;

  void setCollectionEnabled(bool enabled) override;
  void setCustomValue(const nlohmann::json& value, const std::string& key) override;
  void setUserID(const std::string& userID) override;
  void log(const std::string& breadcrumb) override;
  void record(const NonFatalError& error) override;

  // Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that write crash/fatal-<ms>-<signal>.json,
  // after removing the reports beyond the newest kMaxReports (the handler itself cannot).
  void installFatalSignalHandler();

  nlohmann::ordered_json snapshot() const;  // keys, user identifier, breadcrumbs
  const std::filesystem::path& directory() const { return directory_; }

 private:
  void refreshFatalSnapshot();  // re-renders the text the signal handler writes; mutex held
  nlohmann::ordered_json snapshotLocked() const;
  void removeOldReports() const;  // mutex held

  mutable std::mutex mutex_;
  std::filesystem::path directory_;
  bool collectionEnabled_ = false;
  std::map<std::string, nlohmann::json> keys_;
  std::string userID_;
  std::deque<std::string> breadcrumbs_;
  std::uint64_t reportCount_ = 0;
};

}  // namespace tamberlyne::core
