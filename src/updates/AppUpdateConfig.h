#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "core/Bundle.h"

namespace tamberlyne::updates {

// The maker's download page, used when the bundle names no manual download address.
inline constexpr const char* kBuiltInDownloadPageURL = "https://tamberlyne.org/download-file";
inline constexpr const char* kMinimumSupportedVersion = "3.8.0";

// The "app_update_config" document; every member is required.
struct AppUpdateConfig {
  static constexpr std::int64_t kMaxSchemaVersion = 1;

  std::int64_t schemaVersion = 1;
  std::string latestVersion;
  std::int64_t latestBuildVersion = 0;
  std::string minimumSupportedVersion;
  std::int64_t minimumSupportedBuildVersion = 0;
  bool optionalUpdateEnabled = false;
  std::string macOSDownloadURL;

  // The registered default text and the fallback record: the running version and build, minimum "3.8.0" build 0,
  // no optional update, the bundle's download address (or the built-in page). Built anew from the bundle each call.
  static std::string defaultJSON(const core::Bundle& bundle = core::Bundle::main());
  static AppUpdateConfig fallback(const core::Bundle& bundle = core::Bundle::main());
  static AppUpdateConfig decode(const nlohmann::json& document);  // throws DecodeFailure

  bool operator==(const AppUpdateConfig&) const = default;
};

// The bundle's "MACOS_MANUAL_DOWNLOAD_URL" with '"' removed from both ends, when it is text that parses as an
// absolute address; none otherwise.
std::optional<std::string> infoPlistManualDownloadURL(const core::Bundle& bundle = core::Bundle::main());

}  // namespace tamberlyne::updates
