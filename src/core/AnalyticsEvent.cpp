/*
 * Factory functions pair each event Kind with its parameter object. ordered_json keeps the
 * parameter keys in the order written here. eventName gives each Kind its snake_case event name.
 */
#include "core/AnalyticsEvent.h"

namespace tamberlyne::core {

using ordered_json = nlohmann::ordered_json;

AnalyticsEvent AnalyticsEvent::vpnToggled(bool enabled) {
  return AnalyticsEvent(Kind::vpnToggled, ordered_json{{"enabled", enabled}});
}
AnalyticsEvent AnalyticsEvent::premiumProxyToggled(bool enabled) {
  return AnalyticsEvent(Kind::premiumProxyToggled, ordered_json{{"enabled", enabled}});
}
AnalyticsEvent AnalyticsEvent::browserLaunched(std::string connectionCategory, std::int64_t tabCount,
                                               std::string isolationMode) {
  return AnalyticsEvent(Kind::browserLaunched, ordered_json{{"connection_category", std::move(connectionCategory)},
                                                            {"tab_count", tabCount},
                                                            {"isolation_mode", std::move(isolationMode)}});
}
AnalyticsEvent AnalyticsEvent::tabDuplicated(std::int64_t count) {
  return AnalyticsEvent(Kind::tabDuplicated, ordered_json{{"count", count}});
}
AnalyticsEvent AnalyticsEvent::settingsSaved(const std::vector<std::string>& changedFields) {
  // Fields are joined with commas: {"title", "proxy"} becomes "title,proxy", and an empty list
  // gives "".
  std::string joined;
  for (const auto& field : changedFields) {
    if (!joined.empty()) joined += ',';
    joined += field;
  }
  return AnalyticsEvent(Kind::settingsSaved, ordered_json{{"changed_fields", joined}});
}
AnalyticsEvent AnalyticsEvent::updateCheckCompleted(bool succeeded) {
  return AnalyticsEvent(Kind::updateCheckCompleted, ordered_json{{"succeeded", succeeded}});
}
AnalyticsEvent AnalyticsEvent::updateFound(std::string version) {
  return AnalyticsEvent(Kind::updateFound, ordered_json{{"version", std::move(version)}});
}

std::string AnalyticsEvent::eventName() const {
  switch (kind_) {
    case Kind::vpnToggled: return "vpn_toggled";
    case Kind::premiumProxyToggled: return "premium_proxy_toggled";
    case Kind::browserLaunched: return "browser_launched";
    case Kind::tabDuplicated: return "tab_duplicated";
    case Kind::settingsSaved: return "settings_saved";
    case Kind::updateCheckCompleted: return "update_check_completed";
    case Kind::updateFound: return "update_found";
    case Kind::tabOpened: return "tab_opened";
    case Kind::tabClosed: return "tab_closed";
    case Kind::tabReopened: return "tab_reopened";
    case Kind::proxyBurned: return "proxy_burned";
  }
  // Only a value outside the enum gets here, giving an empty name.
  return {};
}

}  // namespace tamberlyne::core
