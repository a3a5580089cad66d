#pragma once
#include <optional>
#include <string>

#include "core/AnalyticsClient.h"
#include "core/AnalyticsEvent.h"

namespace tamberlyne::core {

// Stateless front of the analytics client; its operations belong to the type.
class AnalyticsManager {
 public:
  AnalyticsManager() = delete;

  static void configure();
  static void logEvent(const AnalyticsEvent& event);
  // The same through a client the caller holds (a model handed its services).
  static void logEvent(AnalyticsClient& client, const AnalyticsEvent& event);
  // Blank or none clears the identifier; otherwise the first 16 hex digits of SHA-256 of the key as stored.
  static void setUserID(const std::optional<std::string>& accountKey);
  static void setCollectionEnabled(bool enabled);

  // The client behind the manager: the local one unless a test installs another.
  static AnalyticsClient& client();
  static void setClient(AnalyticsClient* client);
};

// The telemetry user identifier for an account key: none when the key is none or blank.
std::optional<std::string> telemetryUserID(const std::optional<std::string>& accountKey);

}  // namespace tamberlyne::core
