/*
 * Reads the feature-flags document into the struct, where each key is optional and falls back to
 * the struct's own default. It also writes the matching default document and sums up the switches
 * that are on. A key present with the wrong type makes decode throw instead of falling back.
 */
#include "core/FeatureFlagsConfig.h"

#include "core/JsonObjectReader.h"

namespace tamberlyne::core {

FeatureFlagsConfig FeatureFlagsConfig::decode(const nlohmann::json& document) {
  const JsonObjectReader root(document, "");
  FeatureFlagsConfig config;
  config.schemaVersion = root.optionalInt64("schemaVersion", 1);
  config.shortcutsEnabled = root.optionalBool("shortcutsEnabled", true);
  config.crashReportingEnabled = root.optionalBool("crashReportingEnabled", true);
  config.analyticsEnabled = root.optionalBool("analyticsEnabled", true);
  return config;
}

std::string FeatureFlagsConfig::defaultJSON() {
  nlohmann::ordered_json text;
  text["schemaVersion"] = 1;
  text["shortcutsEnabled"] = true;
  text["crashReportingEnabled"] = true;
  text["analyticsEnabled"] = true;
  // ordered_json keeps the keys in the order written, and dump(2) indents by two spaces.
  return text.dump(2);
}

std::string FeatureFlagsConfig::enabledFlagsSummary() const {
  std::string summary;
  auto add = [&summary](bool on, const char* name) {
    if (!on) return;
    if (!summary.empty()) summary += ",";
    summary += name;
  };
  add(shortcutsEnabled, "shortcuts");
  add(crashReportingEnabled, "crash_reporting");
  add(analyticsEnabled, "analytics");
  // With every switch off the summary is "none", never an empty string; with only analytics on it
  // is "analytics".
  return summary.empty() ? "none" : summary;
}

}  // namespace tamberlyne::core
