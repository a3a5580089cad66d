#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamberlyne::chrome {

// One entry of the menu-item list that decides the toolbar's trailing buttons and the "More" menu.
struct MenuItemConfiguration {
  std::string id;  // snake_case; decides the item's group
  std::string title;
  std::optional<std::string> tooltip;  // the title serves when absent
  bool enabled = true;
  std::int64_t order = 0;  // ascending; only the relative order matters

  bool operator==(const MenuItemConfiguration&) const = default;

  // The built-in list, the builder's only input.
  static const std::vector<MenuItemConfiguration>& defaultMenuItems();

  // "id", "title", "enabled" and "order" are required with their JSON types; "tooltip" may be absent or null.
  // Other members are ignored. None when the object does not decode.
  static std::optional<MenuItemConfiguration> fromJSON(const nlohmann::json& object);
  nlohmann::ordered_json toJSON() const;
};

// The default text of "menu_config" (registered at start-up, never read back): {"schemaVersion": 1, "items": [...]} pretty-printed with two blanks per level,
// no line feed at the end.
std::string menuConfigDefaultJSON();

}  // namespace tamberlyne::chrome
