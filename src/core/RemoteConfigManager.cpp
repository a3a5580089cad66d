/*
 * Wraps a remote-configuration client with the program's defaults and reporting. The constructor
 * sets a one-hour fetch interval and registers the built-in JSON of both documents, so reads
 * before any fetch see them. fetchRemoteConfig publishes the latest status or error and leaves
 * breadcrumbs; the typed getters decode the active document, falling back to a built-in value, and
 * report failures. contactUsURL joins the configured web base and contact path safely on the
 * parsed address.
 */
#include "core/RemoteConfigManager.h"

#include <curl/curl.h>

#include "core/CrashReportingManager.h"
#include "core/CurlUrl.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/HttpTransport.h"
#include "core/JsonObjectReader.h"
#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::core {
namespace {

// The consequence text passed with a document's fallback, appended to the warning when decoding
// fails.
constexpr const char* kFallbackToLegacy = "Falling back to legacy keys.";

RemoteConfigManager* installedForTesting = nullptr;

// Percent-encodes one path segment: everything outside the unreserved and sub-delimiter characters, ":" and "@".
std::string encodePathSegment(std::string_view segment) {
  static constexpr std::string_view allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : segment) {
    // A "/" is not in the set and is escaped, but callers split on "/" first, so it does not reach
    // here.
    if (allowed.find(c) != std::string_view::npos) {
      out += c;
    } else {
      // Each byte is escaped on its own, so a multi-byte UTF-8 character gives one %XX per byte; a
      // space gives %20.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

// The base address with the path appended as components, joined by exactly one "/". Works on the parsed
// address, so a path such as "//host" cannot change the host.
std::optional<std::string> appendingPath(const std::string& base, const std::string& path) {
  CurlUrlPtr url(curl_url());
  // NON_SUPPORT_SCHEME lets bases with schemes curl cannot fetch still be parsed.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  // Used when curl gives back no path.
  std::string basePath = "/";
  {
    CurlText rawPath;
    if (curl_url_get(url.get(), CURLUPART_PATH, &rawPath.text, 0) == CURLUE_OK && rawPath.text) {
      basePath = rawPath.text;
    }
  }
  std::string encoded;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    // A separator goes before every segment but the first, even when the first was empty: "a//b"
    // becomes "a", "", "b" and rejoins as "a//b".
    if (!encoded.empty() || start > 0) encoded += '/';
    encoded += encodePathSegment(std::string_view(path).substr(start, end - start));
    // The last segment has been added; an empty path adds one empty segment, giving "".
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (basePath.empty() || basePath.back() != '/') basePath += '/';
  const auto fullPath = basePath + encoded;
  // Setting only the path part leaves scheme, host, port and query of the base untouched.
  if (curl_url_set(url.get(), CURLUPART_PATH, fullPath.c_str(), 0) != CURLUE_OK) return std::nullopt;
  CurlText rawURL;
  if (curl_url_get(url.get(), CURLUPART_URL, &rawURL.text, 0) != CURLUE_OK || !rawURL.text) return std::nullopt;
  return std::string(rawURL.text);
}

}  // namespace

RemoteConfigManager::RemoteConfigManager(std::unique_ptr<RemoteConfigClient> client) : client_(std::move(client)) {
  // 3600 seconds: fetchAndActivate contacts the service at most once an hour and otherwise
  // activates earlier data.
  client_->setMinimumFetchInterval(std::chrono::seconds(3600));
  client_->setDefaults({
      {kEndpointsConfigKey, EndpointsConfig::defaultJSON()},
      {kFeatureFlagsConfigKey, FeatureFlagsConfig::defaultJSON()},
  });
}

RemoteConfigManager::~RemoteConfigManager() = default;

RemoteConfigManager& RemoteConfigManager::shared() {
  if (installedForTesting) return *installedForTesting;
  // The real HTTP client with a curl transport is built only when no test manager is installed at
  // the first call.
  static RemoteConfigManager manager(std::make_unique<HttpRemoteConfigClient>(
      HttpRemoteConfigClient::defaultOptions(), std::make_shared<CurlHttpTransport>()));
  return manager;
}

void RemoteConfigManager::setSharedForTesting(RemoteConfigManager* manager) { installedForTesting = manager; }

void RemoteConfigManager::registerDefault(const std::string& key, RemoteValue value) {
  // setDefaults adds or replaces, so this changes one key and keeps the other registered defaults.
  client_->setDefaults({{key, std::move(value)}});
}

void RemoteConfigManager::fetchRemoteConfig(std::function<void()> completion) {
  // Cleared first, so an error from an earlier fetch does not show while this one is in progress.
  lastFetchError.set(std::nullopt);
  CrashReportingManager::shared().logBreadcrumb("remote_config: fetch started");
  // The completion captures this, so the manager must outlive the fetch.
  client_->fetchAndActivate([this, completion = std::move(completion)](const RemoteFetchResult& result) {
    if (const auto* status = std::get_if<RemoteFetchStatus>(&result)) {
      // lastFetchError stays none here, having been cleared when the fetch began.
      lastFetchStatus.set(*status);
      CrashReportingManager::shared().logBreadcrumb("remote_config: fetch succeeded - status " + toString(*status));
    } else {
      const auto& error = std::get<RemoteConfigError>(result);
      lastFetchError.set(error);
      // A failure clears the status, so observers never see a success and an error from the same
      // fetch.
      lastFetchStatus.set(std::nullopt);
      TB_LOG_WARNING("RemoteConfig: fetchAndActivate failed - " + error.localizedDescription);
      CrashReportingManager::shared().logBreadcrumb("remote_config: fetch failed - " + error.localizedDescription);
    }
    // Runs after both published values are set, so the caller sees the final state.
    if (completion) completion();
  });
}

void RemoteConfigManager::reportUndecodable(const std::string& key, const DecodeError& error,
                                            const char* consequence) {
  // The description holds key names and JSON types only, so no remote value reaches the log or the
  // report.
  TB_LOG_WARNING("RemoteConfig: " + key + " decode failed — " + error.description + ". " + consequence);
  CrashReportingManager::shared().recordNonFatal(
      NonFatalError{error.domain, error.code, error.description, {{"remote_config_key", key}}});
}

// Only a warning line; unlike a decode failure, a newer schema is not recorded as a non-fatal
// error.
void RemoteConfigManager::reportNewerSchema(const std::string& key, std::int64_t version, std::int64_t supported,
                                            const char* consequence) {
  TB_LOG_WARNING("RemoteConfig: " + key + " schemaVersion " + std::to_string(version) + " is not supported (max " +
                 std::to_string(supported) + "). " + consequence);
}

FeatureFlagsConfig RemoteConfigManager::featureFlagsConfig() {
  return document(kFeatureFlagsConfigKey, FeatureFlagsConfig::fallback(), FeatureFlagsConfig::decode,
                  kFallbackToLegacy);
}

EndpointsConfig RemoteConfigManager::endpointsConfig() {
  return document(kEndpointsConfigKey, EndpointsConfig::fallback(), EndpointsConfig::decode, kFallbackToLegacy);
}

std::optional<std::string> RemoteConfigManager::contactUsURL() {
  const auto endpoints = endpointsConfig();
  const auto base = validatedBaseURL(endpoints.baseWebURL, kBuiltInWebsiteRoot);
  auto path = normalizedPath(endpoints.webPaths.contactUs, kDefaultContactPath);
  const auto first = path.find_first_not_of('/');
  // Leading and trailing slashes are trimmed: "/contact/" becomes "contact"; a path of only
  // slashes becomes "", giving the base address itself.
  path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('/') - first + 1);
  return appendingPath(base, path);
}

// Both readers pass straight to the client: active value, else registered default, else false or
// "".
bool RemoteConfigManager::boolValue(const std::string& key) const { return client_->boolValue(key); }
std::string RemoteConfigManager::stringValue(const std::string& key) const { return client_->stringValue(key); }

}  // namespace tamberlyne::core
