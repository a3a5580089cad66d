/*
 * Checks the JSON form of menu item configurations. It covers the exact default text, decoding
 * that text back into the built-in item list, and which member types fromJSON accepts. fromJSON
 * returns an empty optional when an object does not decode.
 */
#include <gtest/gtest.h>

#include "chrome/MenuItemConfiguration.h"

namespace tamberlyne::chrome {
namespace {

// Exact comparison: key order, the two-space indent, line breaks and the lack of a trailing
// newline all count. Orders run 1 to 5, then 8 and 10.
TEST(MenuItemConfiguration, MenuConfigDefaultTextIsByteExact) {
  const std::string expected =
      "{\n"
      "  \"schemaVersion\": 1,\n"
      "  \"items\": [\n"
      "    {\n"
      "      \"id\": \"new_tab\",\n"
      "      \"title\": \"New Tab\",\n"
      "      \"tooltip\": \"Open a new browser tab.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 1\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"burn_ip_reload\",\n"
      "      \"title\": \"Burn IP and Reload\",\n"
      "      \"tooltip\": \"Switch to the next available IP and reload the current page.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 2\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"duplicate_tab\",\n"
      "      \"title\": \"Duplicate Tab\",\n"
      "      \"tooltip\": \"Create a copy of the current browser tab.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 3\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"refresh_all_tabs\",\n"
      "      \"title\": \"Refresh All Tabs\",\n"
      "      \"tooltip\": \"Reload all open browser tabs.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 4\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"screenshot\",\n"
      "      \"title\": \"Screenshot\",\n"
      "      \"tooltip\": \"Capture a screenshot of the current browser window.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 5\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"contact_us\",\n"
      "      \"title\": \"Contact Us\",\n"
      "      \"tooltip\": \"Get in touch with the Tamberlyne support team.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 8\n"
      "    },\n"
      "    {\n"
      "      \"id\": \"twitter\",\n"
      "      \"title\": \"Connect Us\",\n"
      "      \"tooltip\": \"Follow Tamberlyne on X (Twitter) for updates.\",\n"
      "      \"enabled\": true,\n"
      "      \"order\": 10\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(menuConfigDefaultJSON(), expected);
}

TEST(MenuItemConfiguration, DefaultTextDecodesBackToTheBuiltInList) {
  auto document = nlohmann::json::parse(menuConfigDefaultJSON());
  std::vector<MenuItemConfiguration> decoded;
  // Dereferencing assumes every element decodes; the comparison then ties the default text to
  // defaultMenuItems.
  for (const auto& object : document.at("items")) decoded.push_back(*MenuItemConfiguration::fromJSON(object));
  EXPECT_EQ(decoded, MenuItemConfiguration::defaultMenuItems());
}

// id, title, enabled and order are required with exact JSON types. A tooltip may be absent or
// null, but otherwise it must be a string. Unknown members such as "extra" are ignored. order must
// fit a signed 64-bit integer: "1", 1.5 and 18446744073709551615 are rejected, while -4 is
// accepted. A top-level array is rejected.
TEST(MenuItemConfiguration, DecodingRequiresTypedMembers) {
  struct Case {
    const char* json;
    bool decodes;
  };
  const std::vector<Case> cases{
      {R"({"id":"a","title":"T","tooltip":"x","enabled":true,"order":1})", true},
      {R"({"id":"a","title":"T","enabled":true,"order":1})", true},
      {R"({"id":"a","title":"T","tooltip":null,"enabled":false,"order":-4,"extra":[1]})", true},
      {R"({"title":"T","enabled":true,"order":1})", false},
      {R"({"id":"a","title":"T","enabled":true})", false},
      {R"({"id":"a","title":"T","enabled":"true","order":1})", false},
      {R"({"id":"a","title":"T","enabled":true,"order":"1"})", false},
      {R"({"id":"a","title":"T","enabled":true,"order":1.5})", false},
      {R"({"id":"a","title":"T","enabled":true,"order":18446744073709551615})", false},
      {R"({"id":"a","title":7,"enabled":true,"order":1})", false},
      {R"({"id":"a","title":"T","tooltip":3,"enabled":true,"order":1})", false},
      {R"(["id"])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(MenuItemConfiguration::fromJSON(nlohmann::json::parse(c.json)).has_value(), c.decodes);
  }
  // cases[2] decodes a null tooltip to nullopt and keeps order -4 and enabled false as written.
  auto absent = MenuItemConfiguration::fromJSON(nlohmann::json::parse(cases[2].json));
  EXPECT_EQ(absent->tooltip, std::nullopt);
  EXPECT_EQ(absent->order, -4);
  EXPECT_FALSE(absent->enabled);
}

}  // namespace
}  // namespace tamberlyne::chrome
