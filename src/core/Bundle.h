#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tamberlyne::core {

// The application's information property list: "CFBundleIdentifier", "CFBundleShortVersionString",
// "CFBundleVersion" and "MACOS_MANUAL_DOWNLOAD_URL", generated at build time.
struct Bundle {
  nlohmann::json infoDictionary = nlohmann::json::object();

  static const Bundle& main();

  // "CFBundleShortVersionString" when it is a text, else "0.0.0".
  std::string appVersion() const;
  // "CFBundleVersion" when it is a text, else "0".
  std::string buildNumber() const;
  // The identifier, or none.
  std::optional<std::string> identifier() const;
};

// The build text as a decimal signed 64-bit integer with an optional sign; 0 when it is not one.
std::int64_t parseBuildNumber(const std::string& text);
std::int64_t currentBuildNumber();

}  // namespace tamberlyne::core
