/*
 * Provides the app update document in three forms: a fallback record built from the running
 * bundle, that record's default JSON text, and the decoding of a received document in which every
 * key is required. infoPlistManualDownloadURL reads the bundle's manual download address, and
 * fallback uses it.
 */
#include "updates/AppUpdateConfig.h"

#include "core/HttpTransport.h"
#include "core/JsonObjectReader.h"

namespace tamberlyne::updates {

AppUpdateConfig AppUpdateConfig::fallback(const core::Bundle& bundle) {
  AppUpdateConfig config;
  config.schemaVersion = 1;
  config.latestVersion = bundle.appVersion();
  // The bundle keeps the build as text, so it is converted to a number here.
  config.latestBuildVersion = core::parseBuildNumber(bundle.buildNumber());
  // With minimum build 0, a copy whose version equals the minimum is never below it unless its
  // build is negative.
  config.minimumSupportedVersion = kMinimumSupportedVersion;
  config.minimumSupportedBuildVersion = 0;
  // Latest equals the running version and build, so the fallback never reports the running copy as
  // below latest.
  config.optionalUpdateEnabled = false;
  config.macOSDownloadURL = infoPlistManualDownloadURL(bundle).value_or(kBuiltInDownloadPageURL);
  return config;
}

std::string AppUpdateConfig::defaultJSON(const core::Bundle& bundle) {
  const auto config = fallback(bundle);
  // Written through the JSON writer, so a version or address with a quote still gives a valid document.
  nlohmann::ordered_json text;
  text["schemaVersion"] = config.schemaVersion;
  text["latestVersion"] = config.latestVersion;
  text["latestBuildVersion"] = config.latestBuildVersion;
  text["minimumSupportedVersion"] = config.minimumSupportedVersion;
  text["minimumSupportedBuildVersion"] = config.minimumSupportedBuildVersion;
  text["optionalUpdateEnabled"] = config.optionalUpdateEnabled;
  text["macOSDownloadURL"] = config.macOSDownloadURL;
  return text.dump(2);
}

AppUpdateConfig AppUpdateConfig::decode(const nlohmann::json& document) {
  // Every field goes through a required reader, so a missing or wrongly typed key fails the whole
  // decode and no defaults are filled in.
  const core::JsonObjectReader root(document, "");
  AppUpdateConfig config;
  config.schemaVersion = root.requiredInt64("schemaVersion");
  config.latestVersion = root.requiredString("latestVersion");
  config.latestBuildVersion = root.requiredInt64("latestBuildVersion");
  config.minimumSupportedVersion = root.requiredString("minimumSupportedVersion");
  config.minimumSupportedBuildVersion = root.requiredInt64("minimumSupportedBuildVersion");
  config.optionalUpdateEnabled = root.requiredBool("optionalUpdateEnabled");
  config.macOSDownloadURL = root.requiredString("macOSDownloadURL");
  return config;
}

std::optional<std::string> infoPlistManualDownloadURL(const core::Bundle& bundle) {
  const auto& dict = bundle.infoDictionary;
  // An info dictionary that is not an object yields none rather than failing.
  if (!dict.is_object()) return std::nullopt;
  const auto it = dict.find("MACOS_MANUAL_DOWNLOAD_URL");
  if (it == dict.end() || !it->is_string()) return std::nullopt;
  auto text = it->get<std::string>();
  // Only quote characters at the two ends are removed; quotes inside the text stay. For example,
  // ""abc"" becomes abc. Empty text, or text made only of quotes, has no first character left and
  // yields none.
  const auto first = text.find_first_not_of('"');
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of('"') - first + 1);
  // Text that does not parse as URL parts yields none, and callers then fall back to the built-in
  // page.
  if (!core::parseUrlParts(text)) return std::nullopt;
  return text;
}

}  // namespace tamberlyne::updates
