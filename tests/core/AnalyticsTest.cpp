/*
 * Checks that each analytics event carries its name and typed parameters, and that
 * AnalyticsManager hands events and the collection switch to the fixture's recording client
 * without writing log lines. It also checks that LocalAnalyticsClient appends events as JSON lines
 * to a file, but only while collection is on. One case table drives both the event check and the
 * manager check, so the recorded events must come out in the order they were logged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "core/AnalyticsManager.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {

namespace fs = std::filesystem;

struct EventCase {
  AnalyticsEvent event;
  const char* name;
  const char* parameters;  // the JSON text, so that true and 1 differ; nullptr: no parameter map
};

// Events without parameters give no map at all, which differs from an empty object. settingsSaved
// joins its fields with commas, and an empty list still gives the key with an empty text.
const EventCase kEventCases[] = {
    {AnalyticsEvent::vpnToggled(true), "vpn_toggled", R"({"enabled":true})"},
    {AnalyticsEvent::premiumProxyToggled(false), "premium_proxy_toggled", R"({"enabled":false})"},
    {AnalyticsEvent::browserLaunched("vpn", 20, "perTab"), "browser_launched",
     R"({"connection_category":"vpn","tab_count":20,"isolation_mode":"perTab"})"},
    {AnalyticsEvent::tabDuplicated(3), "tab_duplicated", R"({"count":3})"},
    {AnalyticsEvent::settingsSaved({"appearance", "confirm_quit"}), "settings_saved",
     R"({"changed_fields":"appearance,confirm_quit"})"},
    {AnalyticsEvent::settingsSaved({}), "settings_saved", R"({"changed_fields":""})"},
    {AnalyticsEvent::updateCheckCompleted(true), "update_check_completed", R"({"succeeded":true})"},
    {AnalyticsEvent::updateFound("3.9.0"), "update_found", R"({"version":"3.9.0"})"},
    {AnalyticsEvent::tabOpened(), "tab_opened", nullptr},
    {AnalyticsEvent::tabClosed(), "tab_closed", nullptr},
    {AnalyticsEvent::tabReopened(), "tab_reopened", nullptr},
    {AnalyticsEvent::proxyBurned(), "proxy_burned", nullptr},
};

// Compared as dumped text: ordered_json keeps insertion order, so the key order must match, and
// true does not equal 1.
std::optional<std::string> dumped(const std::optional<nlohmann::ordered_json>& parameters) {
  if (!parameters) return std::nullopt;
  return parameters->dump();
}

std::optional<std::string> text(const char* maybe) { return maybe ? std::optional<std::string>(maybe) : std::nullopt; }

TEST(AnalyticsEvent, EveryEventHasItsNameAndTypedParameters) {
  for (const auto& c : kEventCases) {
    EXPECT_EQ(c.event.eventName(), c.name);
    EXPECT_EQ(dumped(c.event.eventParameters()), text(c.parameters)) << c.name;
  }
}

class AnalyticsManagerTest : public testing::TelemetryFixture {};

TEST_F(AnalyticsManagerTest, HandsEveryEventToTheClientAndWritesNoLogLine) {
  for (const auto& c : kEventCases) AnalyticsManager::logEvent(c.event);
  ASSERT_EQ(analytics.events.size(), std::size(kEventCases));
  for (std::size_t i = 0; i < analytics.events.size(); ++i) {
    EXPECT_EQ(analytics.events[i].name, kEventCases[i].name);
    EXPECT_EQ(dumped(analytics.events[i].parameters), text(kEventCases[i].parameters)) << kEventCases[i].name;
  }
  EXPECT_TRUE(logs.lines().empty());  // the debug line is dropped
}

TEST_F(AnalyticsManagerTest, ConfigureAndTheRemoteFlagSwitchCollection) {
  AnalyticsManager::configure();
  EXPECT_EQ(analytics.collectionEnabled, true);
  AnalyticsManager::setCollectionEnabled(false);
  EXPECT_EQ(analytics.collectionEnabled, false);
  AnalyticsManager::setCollectionEnabled(true);
  EXPECT_EQ(analytics.collectionEnabled, true);
  EXPECT_TRUE(logs.lines().empty());  // info lines are dropped
}

// Reads one JSON value per line. A missing file gives no lines, and a line that does not parse
// throws and fails the test.
std::vector<nlohmann::json> eventLines(const fs::path& file) {
  std::vector<nlohmann::json> out;
  auto contents = readFile(file);
  if (!contents) return out;
  std::istringstream in(*contents);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// An event logged before collection is enabled is dropped and does not even create the file.
// user_id and parameters appear only when set, time is an integer, and only the owner may read and
// write the file.
TEST(LocalAnalyticsClient, AppendsEventsOnlyWhileCollectionIsOn) {
  testing::TempDir dir;
  LocalAnalyticsClient client(dir.path() / "analytics");
  client.logEvent("before_configure", std::nullopt);
  EXPECT_FALSE(fs::exists(client.eventsFile()));

  client.setCollectionEnabled(true);
  client.setUserID("ba7816bf8f01cfea");
  client.logEvent("browser_launched", nlohmann::ordered_json{{"tab_count", 2}, {"isolation_mode", "perTab"}});
  client.setUserID(std::nullopt);
  client.logEvent("tab_opened", std::nullopt);
  client.setCollectionEnabled(false);
  client.logEvent("while_off", std::nullopt);

  const auto lines = eventLines(client.eventsFile());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "browser_launched");
  EXPECT_EQ(lines[0]["parameters"], (nlohmann::json{{"tab_count", 2}, {"isolation_mode", "perTab"}}));
  EXPECT_TRUE(lines[0]["parameters"]["tab_count"].is_number_integer());
  EXPECT_EQ(lines[0]["user_id"], "ba7816bf8f01cfea");
  EXPECT_TRUE(lines[0]["time"].is_number_integer());
  EXPECT_EQ(lines[1]["name"], "tab_opened");
  EXPECT_FALSE(lines[1].contains("parameters"));
  EXPECT_FALSE(lines[1].contains("user_id"));
  EXPECT_EQ(fs::status(client.eventsFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(LocalAnalyticsClient, AParameterTextWithInvalidUtf8IsWrittenNotThrown) {
  testing::TempDir dir;
  LocalAnalyticsClient client(dir.path());
  client.setCollectionEnabled(true);
  // The written line must still parse, since eventLines parses every line it reads.
  EXPECT_NO_THROW(client.logEvent("update_found", nlohmann::ordered_json{{"version", "3.\xff"}}));
  EXPECT_EQ(eventLines(client.eventsFile()).size(), 1u);
}

TEST(LocalAnalyticsClient, AnUnwritableFolderGivesOneErrorLine) {
  testing::TempDir dir;
  // A regular file named blocker cannot serve as a folder, so every write under it fails; two
  // events must still give only one error line.
  std::ofstream(dir.path() / "blocker") << "file";
  testing::CapturingLogSink logs;
  LocalAnalyticsClient client(dir.path() / "blocker" / "analytics");
  client.setCollectionEnabled(true);
  client.logEvent("tab_opened", std::nullopt);
  client.logEvent("tab_closed", std::nullopt);
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_NE(logs.lines()[0].find("Analytics: cannot write"), std::string::npos);
}

}  // namespace
}  // namespace tamberlyne::core
