#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tamberlyne::core {

// Built-in addresses of the maker's web presence.
inline constexpr const char* kBuiltInWebsiteRoot = "https://tamberlyne.org";
inline constexpr const char* kBuiltInSocialProfileURL = "https://x.com/tamberlyne";
inline constexpr const char* kDefaultContactPath = "/contact";

struct WebPaths {
  std::string contactUs = kDefaultContactPath;
  bool operator==(const WebPaths&) const = default;
};

struct ExternalLinks {
  std::string twitter = kBuiltInSocialProfileURL;
  bool operator==(const ExternalLinks&) const = default;
};

// The "endpoints_config" document. Values are checked where they are used (validatedBaseURL, normalizedPath).
struct EndpointsConfig {
  static constexpr std::int64_t kMaxSchemaVersion = 1;

  std::int64_t schemaVersion = 1;
  std::string baseWebURL = kBuiltInWebsiteRoot;
  WebPaths webPaths;
  ExternalLinks externalLinks;

  static EndpointsConfig fallback() { return {}; }
  // Absent or null keys take their defaults; a key of another JSON type throws DecodeFailure.
  static EndpointsConfig decode(const nlohmann::json& document);
  // The registered default text.
  static std::string defaultJSON();

  bool operator==(const EndpointsConfig&) const = default;
};

// The trimmed candidate when it is an absolute http or https address with a host (as written), else the fallback
// unchanged.
std::string validatedBaseURL(const std::string& candidate, const std::string& fallback);
// The trimmed path with a leading "/"; the fallback unchanged when blank.
std::string normalizedPath(const std::string& candidate, const std::string& fallback);

}  // namespace tamberlyne::core
