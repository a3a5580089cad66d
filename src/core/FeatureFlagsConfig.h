#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tamberlyne::core {

// The "feature_flags_config" document: three remote switches, all on unless the document turns them off.
struct FeatureFlagsConfig {
  static constexpr std::int64_t kMaxSchemaVersion = 1;

  std::int64_t schemaVersion = 1;
  bool shortcutsEnabled = true;
  bool crashReportingEnabled = true;
  bool analyticsEnabled = true;

  static FeatureFlagsConfig fallback() { return {}; }
  static FeatureFlagsConfig decode(const nlohmann::json& document);  // throws DecodeFailure
  static std::string defaultJSON();

  // "shortcuts,crash_reporting,analytics" for the switches that are on, or "none".
  std::string enabledFlagsSummary() const;

  bool operator==(const FeatureFlagsConfig&) const = default;
};

}  // namespace tamberlyne::core
