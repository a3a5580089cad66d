/*
 * Defines the analytics event value: a Kind plus an optional JSON parameter object. The
 * constructor is private, so events come only from the static factories, and each factory fixes
 * which parameters go with its Kind. The four tab and proxy events carry no parameters. Events
 * compare by both kind and parameters.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamberlyne::core {

// The fixed vocabulary of usage events, each with its event name and parameters.
class AnalyticsEvent {
 public:
  enum class Kind { vpnToggled, premiumProxyToggled, browserLaunched, tabDuplicated, settingsSaved,
                    updateCheckCompleted, updateFound, tabOpened, tabClosed, tabReopened, proxyBurned };

  static AnalyticsEvent vpnToggled(bool enabled);
  static AnalyticsEvent premiumProxyToggled(bool enabled);
  static AnalyticsEvent browserLaunched(std::string connectionCategory, std::int64_t tabCount,
                                        std::string isolationMode);
  static AnalyticsEvent tabDuplicated(std::int64_t count);
  static AnalyticsEvent settingsSaved(const std::vector<std::string>& changedFields);
  static AnalyticsEvent updateCheckCompleted(bool succeeded);
  static AnalyticsEvent updateFound(std::string version);
  // No parameters: the optional is empty, not an empty JSON object.
  static AnalyticsEvent tabOpened() { return AnalyticsEvent(Kind::tabOpened, std::nullopt); }
  static AnalyticsEvent tabClosed() { return AnalyticsEvent(Kind::tabClosed, std::nullopt); }
  static AnalyticsEvent tabReopened() { return AnalyticsEvent(Kind::tabReopened, std::nullopt); }
  static AnalyticsEvent proxyBurned() { return AnalyticsEvent(Kind::proxyBurned, std::nullopt); }

  Kind kind() const { return kind_; }
  std::string eventName() const;
  // Parameter names to JSON booleans, integers and texts; none for events without parameters.
  const std::optional<nlohmann::ordered_json>& eventParameters() const { return parameters_; }

  // Compares parameters too: vpnToggled(true) and vpnToggled(false) are different events.
  bool operator==(const AnalyticsEvent&) const = default;

 private:
  AnalyticsEvent(Kind kind, std::optional<nlohmann::ordered_json> parameters)
      : kind_(kind), parameters_(std::move(parameters)) {}
  Kind kind_;
  std::optional<nlohmann::ordered_json> parameters_;
};

}  // namespace tamberlyne::core
