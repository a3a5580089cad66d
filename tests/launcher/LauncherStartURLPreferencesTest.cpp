/*
 * Checks LauncherStartURLPreferences over an in-memory key-value store. It covers reading
 * DefaultStartURL and OpenBlankPage with trimming and defaults, and saving both keys. It also
 * covers the static rule that picks a start URL from the blank-page flag, the saved URL and a
 * fallback.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launcher/LauncherStartURLPreferences.h"

namespace tamberlyne::launcher {
namespace {

TEST(LauncherStartURLPreferences, ReadsStoredValuesOrTheirDefaults) {
  struct Case {
    const char* name;
    nlohmann::json stored;
    std::string defaultURL;
    bool openBlank;
  };
  // Values of the wrong JSON type, such as 42 for the URL or 1 for the boolean, read as absent,
  // and whitespace-only text falls back to about:blank.
  const std::vector<Case> cases{
      {"nothing stored", nlohmann::json::object(), "about:blank", false},
      {"trimmed", {{"DefaultStartURL", " \n https://example.com \t"}, {"OpenBlankPage", true}}, "https://example.com",
       true},
      {"wrong types", {{"DefaultStartURL", 42}, {"OpenBlankPage", 1}}, "about:blank", false},
      {"blank text", {{"DefaultStartURL", " \n "}, {"OpenBlankPage", false}}, "about:blank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryKeyValueStore store;
    store.values = c.stored;
    LauncherStartURLPreferences preferences(store);
    EXPECT_EQ(preferences.defaultStartURL(), c.defaultURL);
    EXPECT_EQ(preferences.openBlankPage(), c.openBlank);
  }
}

TEST(LauncherStartURLPreferences, SavingWritesBothKeysWithABlankAddressAsBlankPage) {
  testing::MemoryKeyValueStore store;
  LauncherStartURLPreferences preferences(store);
  // A blank address is stored as about:blank and a real one trimmed; each save writes both keys.
  preferences.saveStartURLPreferences(false, "   ");
  EXPECT_EQ(store.values, (nlohmann::json{{"OpenBlankPage", false}, {"DefaultStartURL", "about:blank"}}));
  preferences.saveStartURLPreferences(true, "  https://example.com\n");
  EXPECT_EQ(store.values, (nlohmann::json{{"OpenBlankPage", true}, {"DefaultStartURL", "https://example.com"}}));
}

TEST(LauncherStartURLPreferences, EffectiveStartURLFirstMatchWins) {
  struct Case {
    bool openBlank;
    std::string url;
    std::string fallback;
    std::string expected;
  };
  // First match wins: the blank-page flag, then the trimmed URL, then the trimmed fallback, and
  // about:blank when both are blank.
  const std::vector<Case> cases{
      {true, "https://example.com", "https://fallback.example", "about:blank"},
      {false, " https://example.com ", "https://fallback.example", "https://example.com"},
      {false, "", "  word  ", "word"},
      {false, " \n", " ", "about:blank"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LauncherStartURLPreferences::effectiveStartURL(c.openBlank, c.url, c.fallback), c.expected);
  }
}

}  // namespace
}  // namespace tamberlyne::launcher
