#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/CrashReporter.h"

namespace tamberlyne::core {

// The system's only way into the crash reporter. Safe from any thread, as its client is.
class CrashReportingManager {
 public:
  explicit CrashReportingManager(CrashReporter& crashReporter) : crashReporter_(crashReporter) {}

  // The process's manager over the local crash reporter; tests may install their own.
  static CrashReportingManager& shared();
  static void setSharedForTesting(CrashReportingManager* manager);
  static LocalCrashReporter& localReporter();

  void configure();
  void setCollectionEnabled(bool enabled);
  // Text, integer or boolean; none (null) removes the key.
  void setCustomValue(const nlohmann::json& value, const std::string& key);
  // Blank or none gives the empty identifier; otherwise the first 16 hex digits of SHA-256 of the key as stored.
  void setUserID(const std::optional<std::string>& accountKey);
  void recordNonFatal(const NonFatalError& error);
  void logBreadcrumb(const std::string& text);

  CrashReporter& crashReporter() { return crashReporter_; }

 private:
  CrashReporter& crashReporter_;
};

}  // namespace tamberlyne::core
