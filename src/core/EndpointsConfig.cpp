/*
 * Decodes the endpoints document with defaults for absent keys and renders the matching default
 * text. It also checks a base address and a path at the point where they are used.
 */
#include "core/EndpointsConfig.h"

#include "core/HttpTransport.h"
#include "core/JsonObjectReader.h"
#include "core/Text.h"

namespace tamberlyne::core {

EndpointsConfig EndpointsConfig::decode(const nlohmann::json& document) {
  const JsonObjectReader root(document, "");
  EndpointsConfig config;
  config.schemaVersion = root.optionalInt64("schemaVersion", 1);
  config.baseWebURL = root.optionalString("baseWebURL", kBuiltInWebsiteRoot);
  // A missing webPaths or externalLinks object leaves the struct's own defaults, which equal the
  // fallbacks passed here.
  if (const auto paths = root.optionalObject("webPaths")) {
    config.webPaths.contactUs = paths->optionalString("contactUs", kDefaultContactPath);
  }
  if (const auto links = root.optionalObject("externalLinks")) {
    config.externalLinks.twitter = links->optionalString("twitter", kBuiltInSocialProfileURL);
  }
  return config;
}

std::string EndpointsConfig::defaultJSON() {
  nlohmann::ordered_json text;
  text["schemaVersion"] = 1;
  text["baseWebURL"] = kBuiltInWebsiteRoot;
  text["webPaths"]["contactUs"] = kDefaultContactPath;
  text["externalLinks"]["twitter"] = kBuiltInSocialProfileURL;
  // The text is ordered JSON, so keys keep their insertion order in the two-space-indented output.
  return text.dump(2);
}

std::string validatedBaseURL(const std::string& candidate, const std::string& fallback) {
  const auto trimmed = trimWhitespaceAndNewlines(candidate);
  // An address without a host ("https:", "https:foo") would give pages that cannot open: treat it as invalid.
  const auto parts = parseUrlParts(trimmed);
  if (!parts || parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https")) return fallback;
  return trimmed;
}

std::string normalizedPath(const std::string& candidate, const std::string& fallback) {
  const auto trimmed = trimWhitespaceAndNewlines(candidate);
  if (trimmed.empty()) return fallback;
  // Example: "contact" becomes "/contact", and "  /x " becomes "/x".
  return trimmed.front() == '/' ? trimmed : "/" + trimmed;
}

}  // namespace tamberlyne::core
