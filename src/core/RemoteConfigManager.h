#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/EndpointsConfig.h"
#include "core/FeatureFlagsConfig.h"
#include "core/JsonObjectReader.h"
#include "core/Published.h"
#include "core/RemoteConfigClient.h"
#include "core/Text.h"

namespace tamberlyne::core {

// Remote keys the core reads; each subsystem names its own (the proxy engine's pools, the update document).
inline constexpr const char* kEndpointsConfigKey = "endpoints_config";
inline constexpr const char* kFeatureFlagsConfigKey = "feature_flags_config";
inline constexpr const char* kMenuConfigKey = "menu_config";

// The one holder of remote configuration. It registers the defaults of the core's keys at construction (start-up
// registers the subsystems' keys), fetches and activates on request, and turns the active texts into typed documents
// with built-in fallbacks. A document is decoded once per active text, so a bad one is reported once, not on every
// read. Subsystems read their own documents through `document`, so this class knows none of their types. Main loop
// only.
class RemoteConfigManager final {
 public:
  explicit RemoteConfigManager(std::unique_ptr<RemoteConfigClient> client);
  ~RemoteConfigManager();

  // The process's manager, over the HTTP client for the services file's address, made on first use; or the one a
  // test installed.
  static RemoteConfigManager& shared();
  static void setSharedForTesting(RemoteConfigManager* manager);

  // Registers one more default (start-up registers "menu_config" and the subsystems' keys); call before the first
  // fetch.
  void registerDefault(const std::string& key, RemoteValue value);

  // Fetches and activates; the completion runs on the main loop when the client has finished. Never fails:
  // a failure is published in lastFetchError and the active values (or defaults) stay in force.
  void fetchRemoteConfig(std::function<void()> completion = {});

  Published<std::optional<RemoteFetchStatus>> lastFetchStatus;
  Published<std::optional<RemoteConfigError>> lastFetchError;

  FeatureFlagsConfig featureFlagsConfig();
  EndpointsConfig endpointsConfig();

  // The versioned JSON document under `key`: blank gives the fallback silently; a document that does not decode
  // gives the fallback with a warning (ending in `consequence`) and a non-fatal report; a newer schema than
  // T::kMaxSchemaVersion gives the fallback with a warning. `acceptedNow` is set when this read decoded a new text.
  template <typename T, typename Decode>
  T document(const std::string& key, const T& fallback, Decode decode, const char* consequence,
             bool* acceptedNow = nullptr);

  // The contact page of the maker's website; none only when the base address does not form an address.
  std::optional<std::string> contactUsURL();

  // Raw values, e.g. the "force_update_enabled" switch that the update policy reads.
  bool boolValue(const std::string& key) const;
  std::string stringValue(const std::string& key) const;
  RemoteConfigClient& remoteConfig() { return *client_; }

 private:
  static void reportUndecodable(const std::string& key, const DecodeError& error, const char* consequence);
  static void reportNewerSchema(const std::string& key, std::int64_t version, std::int64_t supported,
                                const char* consequence);

  std::unique_ptr<RemoteConfigClient> client_;
  // Per key, the last text read and what it gave (a std::pair<std::string, T>).
  std::map<std::string, std::any> documents_;
};

template <typename T, typename Decode>
T RemoteConfigManager::document(const std::string& key, const T& fallback, Decode decode, const char* consequence,
                                bool* acceptedNow) {
  using Entry = std::pair<std::string, T>;
  const auto text = trimWhitespaceAndNewlines(client_->stringValue(key));
  auto& slot = documents_[key];
  if (const auto* cached = std::any_cast<Entry>(&slot); cached && cached->first == text) return cached->second;

  T result = fallback;
  if (!text.empty()) {
    auto decoded = decodeJsonDocument<T>(text, decode);
    if (const auto* error = std::get_if<DecodeError>(&decoded)) {
      reportUndecodable(key, *error, consequence);
    } else if (auto& value = std::get<T>(decoded); value.schemaVersion > T::kMaxSchemaVersion) {
      reportNewerSchema(key, value.schemaVersion, T::kMaxSchemaVersion, consequence);
    } else {
      result = std::move(value);
      if (acceptedNow) *acceptedNow = true;
    }
  }
  slot = Entry(text, result);
  return result;
}

}  // namespace tamberlyne::core
