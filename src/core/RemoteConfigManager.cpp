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

constexpr const char* kFallbackToLegacy = "Falling back to legacy keys.";
constexpr const char* kBuiltInVPNUnavailable = "Built-in VPN unavailable.";

RemoteConfigManager* installedForTesting = nullptr;

// Percent-encodes one path segment: everything outside the unreserved and sub-delimiter characters, ":" and "@".
std::string encodePathSegment(std::string_view segment) {
  static constexpr std::string_view allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : segment) {
    if (allowed.find(c) != std::string_view::npos) {
      out += c;
    } else {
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
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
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
    if (!encoded.empty() || start > 0) encoded += '/';
    encoded += encodePathSegment(std::string_view(path).substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (basePath.empty() || basePath.back() != '/') basePath += '/';
  const auto fullPath = basePath + encoded;
  if (curl_url_set(url.get(), CURLUPART_PATH, fullPath.c_str(), 0) != CURLUE_OK) return std::nullopt;
  CurlText rawURL;
  if (curl_url_get(url.get(), CURLUPART_URL, &rawURL.text, 0) != CURLUE_OK || !rawURL.text) return std::nullopt;
  return std::string(rawURL.text);
}

bool isWebAddress(const std::string& text) {
  const auto parts = parseUrlParts(text);
  return parts && !parts->host.empty() && (parts->scheme == "http" || parts->scheme == "https");
}

}  // namespace

RemoteConfigManager::RemoteConfigManager(std::unique_ptr<RemoteConfigClient> client) : client_(std::move(client)) {
  client_->setMinimumFetchInterval(std::chrono::seconds(3600));
  client_->setDefaults({
      {kBuiltInVPNConfigKey, proxy::BuiltInVPNConfig::defaultJSON()},
      {kEndpointsConfigKey, EndpointsConfig::defaultJSON()},
      {kFeatureFlagsConfigKey, FeatureFlagsConfig::defaultJSON()},
      {kAppUpdateConfigKey, AppUpdateConfig::defaultJSON()},
      {kForceUpdateEnabledKey, false},
  });
}

RemoteConfigManager::~RemoteConfigManager() = default;

RemoteConfigManager& RemoteConfigManager::shared() {
  if (installedForTesting) return *installedForTesting;
  static RemoteConfigManager manager(std::make_unique<HttpRemoteConfigClient>(
      HttpRemoteConfigClient::defaultOptions(), std::make_shared<CurlHttpTransport>()));
  return manager;
}

void RemoteConfigManager::setSharedForTesting(RemoteConfigManager* manager) { installedForTesting = manager; }

void RemoteConfigManager::registerDefault(const std::string& key, RemoteValue value) {
  client_->setDefaults({{key, std::move(value)}});
}

void RemoteConfigManager::fetchRemoteConfig(std::function<void()> completion) {
  lastFetchError.set(std::nullopt);
  CrashReportingManager::shared().logBreadcrumb("remote_config: fetch started");
  client_->fetchAndActivate([this, completion = std::move(completion)](const RemoteFetchResult& result) {
    if (const auto* status = std::get_if<RemoteFetchStatus>(&result)) {
      lastFetchStatus.set(*status);
      CrashReportingManager::shared().logBreadcrumb("remote_config: fetch succeeded - status " + toString(*status));
    } else {
      const auto& error = std::get<RemoteConfigError>(result);
      lastFetchError.set(error);
      lastFetchStatus.set(std::nullopt);
      TB_LOG_WARNING("RemoteConfig: fetchAndActivate failed - " + error.localizedDescription);
      CrashReportingManager::shared().logBreadcrumb("remote_config: fetch failed - " + error.localizedDescription);
    }
    if (completion) completion();
  });
}

// Reads a versioned JSON document: blank gives the fallback silently; a document that does not decode gives the
// fallback with a warning and a non-fatal report; a newer schema gives the fallback with a warning. The result is
// kept with its text, so each active text is decoded, and reported, once.
template <typename T, typename Decode>
T RemoteConfigManager::readDocument(const char* key, Cached<T>& cache, const T& fallback, Decode decode,
                                    const char* consequence, bool* acceptedNow) {
  const auto text = trimWhitespaceAndNewlines(client_->stringValue(key));
  if (cache.entry && cache.entry->first == text) return cache.entry->second;

  T result = fallback;
  if (!text.empty()) {
    auto decoded = decodeJsonDocument<T>(text, decode);
    if (const auto* error = std::get_if<DecodeError>(&decoded)) {
      TB_LOG_WARNING(std::string("RemoteConfig: ") + key + " decode failed — " + error->description + ". " +
                     consequence);
      CrashReportingManager::shared().recordNonFatal(
          NonFatalError{error->domain, error->code, error->description, {{"remote_config_key", key}}});
    } else if (auto& document = std::get<T>(decoded); document.schemaVersion > T::kMaxSchemaVersion) {
      TB_LOG_WARNING(std::string("RemoteConfig: ") + key + " schemaVersion " + std::to_string(document.schemaVersion) +
                     " is not supported (max " + std::to_string(T::kMaxSchemaVersion) + "). " + consequence);
    } else {
      result = std::move(document);
      if (acceptedNow) *acceptedNow = true;
    }
  }
  cache.entry.emplace(text, result);
  return result;
}

FeatureFlagsConfig RemoteConfigManager::featureFlagsConfig() {
  return readDocument(kFeatureFlagsConfigKey, flagsCache_, FeatureFlagsConfig::fallback(), FeatureFlagsConfig::decode,
                      kFallbackToLegacy);
}

EndpointsConfig RemoteConfigManager::endpointsConfig() {
  return readDocument(kEndpointsConfigKey, endpointsCache_, EndpointsConfig::fallback(), EndpointsConfig::decode,
                      kFallbackToLegacy);
}

AppUpdateConfig RemoteConfigManager::appUpdateConfig() {
  return readDocument(kAppUpdateConfigKey, appUpdateCache_, AppUpdateConfig::fallback(), AppUpdateConfig::decode,
                      kFallbackToLegacy);
}

proxy::BuiltInVPNConfig RemoteConfigManager::builtInVPNConfig() {
  bool accepted = false;
  auto config = readDocument(kBuiltInVPNConfigKey, builtInVPNConfigCache_, proxy::BuiltInVPNConfig::empty(),
                             proxy::BuiltInVPNConfig::decode, kBuiltInVPNUnavailable, &accepted);
  if (accepted) {
    TB_LOG_INFO("RemoteConfig: builtin_vpn_config loaded - " + std::to_string(config.pools.size()) + " pool(s)");
  }
  return config;
}

std::optional<proxy::ProxyPoolTemplate> RemoteConfigManager::templateForPool(const std::string& name) {
  const auto config = builtInVPNConfig();
  const auto it = config.pools.find(name);
  if (it == config.pools.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> RemoteConfigManager::contactUsURL() {
  const auto endpoints = endpointsConfig();
  const auto base = validatedBaseURL(endpoints.baseWebURL, kBuiltInWebsiteRoot);
  auto path = normalizedPath(endpoints.webPaths.contactUs, kDefaultContactPath);
  const auto first = path.find_first_not_of('/');
  path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('/') - first + 1);
  return appendingPath(base, path);
}

std::optional<std::string> RemoteConfigManager::manualDownloadURL() {
  if (lastFetchError.get()) {
    TB_LOG_WARNING("RemoteConfig: fetch failed — using Info.plist MACOS_DOWNLOAD_URL for manual download");
    return infoPlistManualDownloadURL();
  }
  const auto text = trimWhitespaceAndNewlines(appUpdateConfig().macOSDownloadURL);
  if (text.empty()) {
    TB_LOG_WARNING("RemoteConfig: macOSDownloadURL empty — using Info.plist MACOS_DOWNLOAD_URL");
    return infoPlistManualDownloadURL();
  }
  if (!isWebAddress(text)) {
    TB_LOG_WARNING("RemoteConfig: macOSDownloadURL invalid — using Info.plist MACOS_DOWNLOAD_URL");
    return infoPlistManualDownloadURL();
  }
  return text;
}

bool RemoteConfigManager::boolValue(const std::string& key) const { return client_->boolValue(key); }
std::string RemoteConfigManager::stringValue(const std::string& key) const { return client_->stringValue(key); }

}  // namespace tamberlyne::core
