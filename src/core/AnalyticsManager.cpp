/*
 * Routes events to a client: the one given by setClient, or else a LocalAnalyticsClient under
 * stateDirectory()/analytics, made on first use. The account key is hashed before it becomes the
 * user identifier.
 */
#include "core/AnalyticsManager.h"

#include "core/Logger.h"
#include "core/Paths.h"
#include "core/Sha256.h"
#include "core/Text.h"

namespace tamberlyne::core {
namespace {
// Not owned here; nullptr means fall back to the local client.
AnalyticsClient* gClient = nullptr;
}

std::optional<std::string> telemetryUserID(const std::optional<std::string>& accountKey) {
  // A missing or blank key gives no identifier. Otherwise the identifier is the first 16 hex
  // characters of the key's SHA-256, so the raw key never reaches the client.
  if (!accountKey || isBlank(*accountKey)) return std::nullopt;
  return sha256Hex(*accountKey).substr(0, 16);
}

AnalyticsClient& AnalyticsManager::client() {
  // setClient(nullptr) returns later calls to the local client.
  if (gClient) return *gClient;
  static LocalAnalyticsClient local(stateDirectory() / "analytics");
  return local;
}

void AnalyticsManager::setClient(AnalyticsClient* client) { gClient = client; }

void AnalyticsManager::configure() {
  client().setCollectionEnabled(true);
  TB_LOG_INFO("AnalyticsManager configured - collection enabled");
}

void AnalyticsManager::logEvent(const AnalyticsEvent& event) { logEvent(client(), event); }

void AnalyticsManager::logEvent(AnalyticsClient& client, const AnalyticsEvent& event) {
  const auto name = event.eventName();
  client.logEvent(name, event.eventParameters());
  TB_LOG_DEBUG("Analytics event logged: " + name);
}

void AnalyticsManager::setUserID(const std::optional<std::string>& accountKey) {
  client().setUserID(telemetryUserID(accountKey));
}

void AnalyticsManager::setCollectionEnabled(bool enabled) {
  client().setCollectionEnabled(enabled);
  TB_LOG_INFO(std::string("AnalyticsManager: remote flag applied - collection enabled = ") +
              (enabled ? "true" : "false"));
}

}  // namespace tamberlyne::core
