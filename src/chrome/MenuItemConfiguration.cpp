/*
 * Holds the built-in menu-item list and converts items to and from JSON. fromJSON checks each
 * required member's type and rejects the whole object on any mismatch. toJSON writes the members
 * in a fixed order, and menuConfigDefaultJSON wraps the built-in list in a versioned document.
 */
#include "chrome/MenuItemConfiguration.h"

namespace tamberlyne::chrome {

const std::vector<MenuItemConfiguration>& MenuItemConfiguration::defaultMenuItems() {
  // Orders leave gaps (5, then 8, then 10); only their relative order is used.
  static const std::vector<MenuItemConfiguration> items{
      {"new_tab", "New Tab", "Open a new browser tab.", true, 1},
      {"burn_ip_reload", "Burn IP and Reload", "Switch to the next available IP and reload the current page.", true, 2},
      {"duplicate_tab", "Duplicate Tab", "Create a copy of the current browser tab.", true, 3},
      {"refresh_all_tabs", "Refresh All Tabs", "Reload all open browser tabs.", true, 4},
      {"screenshot", "Screenshot", "Capture a screenshot of the current browser window.", true, 5},
      {"contact_us", "Contact Us", "Get in touch with the Tamberlyne support team.", true, 8},
      {"twitter", "Connect Us", "Follow Tamberlyne on X (Twitter) for updates.", true, 10},
  };
  return items;
}

std::optional<MenuItemConfiguration> MenuItemConfiguration::fromJSON(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  auto id = object.find("id");
  auto title = object.find("title");
  auto enabled = object.find("enabled");
  auto order = object.find("order");
  if (id == object.end() || !id->is_string()) return std::nullopt;
  if (title == object.end() || !title->is_string()) return std::nullopt;
  if (enabled == object.end() || !enabled->is_boolean()) return std::nullopt;
  if (order == object.end() || !order->is_number_integer()) return std::nullopt;
  // Integers above the signed 64-bit range, such as 2^63, are rejected rather than wrapped;
  // negative orders are accepted.
  if (order->is_number_unsigned() && order->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  MenuItemConfiguration item;
  item.id = id->get<std::string>();
  item.title = title->get<std::string>();
  item.enabled = enabled->get<bool>();
  item.order = order->get<std::int64_t>();
  // A null tooltip counts as absent, but any other non-string type rejects the item.
  if (auto tooltip = object.find("tooltip"); tooltip != object.end() && !tooltip->is_null()) {
    if (!tooltip->is_string()) return std::nullopt;
    item.tooltip = tooltip->get<std::string>();
  }
  return item;
}

nlohmann::ordered_json MenuItemConfiguration::toJSON() const {
  nlohmann::ordered_json object;
  object["id"] = id;
  object["title"] = title;
  // An absent tooltip is written as an explicit null, which fromJSON reads back as absent.
  object["tooltip"] = tooltip ? nlohmann::ordered_json(*tooltip) : nlohmann::ordered_json(nullptr);
  object["enabled"] = enabled;
  object["order"] = order;
  return object;
}

std::string menuConfigDefaultJSON() {
  nlohmann::ordered_json document;
  document["schemaVersion"] = 1;
  document["items"] = nlohmann::ordered_json::array();
  for (const auto& item : MenuItemConfiguration::defaultMenuItems()) document["items"].push_back(item.toJSON());
  // Indents two spaces per level; dump adds no trailing newline.
  return document.dump(2);
}

}  // namespace tamberlyne::chrome
