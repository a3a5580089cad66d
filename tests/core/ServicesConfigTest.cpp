/*
 * Tests how ServicesConfig::load turns a JSON file into a configuration, and how loadDefault picks
 * between the user's file and the installed one. Each table case writes its text to a fresh
 * temporary file, loads it, and compares the whole result with the expected value. It then checks
 * for one log line per expected error, each containing the file's path and a fragment naming the
 * problem. Text that is not a JSON object gives the all-off default. A wrong-typed field is logged
 * and switched off on its own or with its group, while missing, null or empty fields and unknown
 * keys pass silently.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TestSupport.h"
#include "core/ServicesConfig.h"

namespace tamberlyne::core {
namespace {

namespace fs = std::filesystem;

// Positional initialisation fills ServicesConfig's members in declaration order, and the "valid"
// case's six keys must load to exactly these six values.
const ServicesConfig kFull{"https://rc.example/config", "https://updates.example/feed.json",
                           "https://api.example/", "0123456789abcdef", "fedcba9876543210",
                           "https://telemetry.example/upload"};

struct ServicesCase {
  const char* name;
  std::string text;
  ServicesConfig expected;
  std::vector<std::string> errorFragments;  // one error line per entry, naming the file and the field
};

TEST(ServicesConfig, ReadsTheFileAndSwitchesOffWhatIsBroken) {
  ServicesConfig premiumOff = kFull;
  // A wrong-typed payload key switches off the whole premium group, so the base URL and the IV are
  // cleared along with it.
  premiumOff.premiumServiceBaseURL = premiumOff.premiumPayloadKey = premiumOff.premiumPayloadIV = "";
  ServicesConfig remoteOff = kFull;
  remoteOff.remoteConfigURL = "";
  // A default-constructed config is the all-off value, so each expected value here differs from it
  // only in the fields it sets.
  ServicesConfig loopbackOn;
  loopbackOn.allowLoopbackHttp = true;
  ServicesConfig onlyUpdates;
  onlyUpdates.updateFeedURL = kFull.updateFeedURL;

  const ServicesCase cases[] = {
      {"valid", R"({"remoteConfigURL":"https://rc.example/config","updateFeedURL":"https://updates.example/feed.json",
        "premiumServiceBaseURL":"https://api.example/","premiumPayloadKey":"0123456789abcdef",
        "premiumPayloadIV":"fedcba9876543210","telemetryUploadURL":"https://telemetry.example/upload"})",
       kFull, {}},
      {"empty values and unknown fields", R"({"remoteConfigURL":"","other":5})", {}, {}},
      {"plain http to loopback switched on", R"({"allowLoopbackHttp":true})", loopbackOn, {}},
      {"the switch not a boolean", R"({"allowLoopbackHttp":"yes"})", {}, {"field \"allowLoopbackHttp\""}},
      {"missing and null fields", R"({"updateFeedURL":"https://updates.example/feed.json","remoteConfigURL":null})",
       onlyUpdates, {}},
      {"not JSON", R"({"remoteConfigURL": "https://rc.example/config",)", {}, {"is not a JSON object"}},
      {"a list", R"(["https://rc.example/config"])", {}, {"is not a JSON object"}},
      {"wrong-typed address", R"({"remoteConfigURL":5,"updateFeedURL":"https://updates.example/feed.json",
        "premiumServiceBaseURL":"https://api.example/","premiumPayloadKey":"0123456789abcdef",
        "premiumPayloadIV":"fedcba9876543210","telemetryUploadURL":"https://telemetry.example/upload"})",
       remoteOff, {"field \"remoteConfigURL\""}},
      {"wrong-typed payload key", R"({"remoteConfigURL":"https://rc.example/config",
        "updateFeedURL":"https://updates.example/feed.json","premiumServiceBaseURL":"https://api.example/",
        "premiumPayloadKey":[1,2],"premiumPayloadIV":"fedcba9876543210",
        "telemetryUploadURL":"https://telemetry.example/upload"})",
       premiumOff, {"field \"premiumPayloadKey\""}},
  };
  // Each case gets its own folder and log sink, so neither a file nor a log line carries over from
  // the previous case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto file = dir.path() / "tamberlyne-services.json";
    // The temporary stream is flushed and closed at the end of this statement, before load reads
    // the file.
    std::ofstream(file) << c.text;
    testing::CapturingLogSink logs;
    EXPECT_EQ(ServicesConfig::load(file), c.expected);
    const auto lines = logs.lines();
    // An ASSERT failure here leaves the whole test function, so the cases after a failing one are
    // not run.
    ASSERT_EQ(lines.size(), c.errorFragments.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find(file.string()), std::string::npos) << lines[i];
      EXPECT_NE(lines[i].find(c.errorFragments[i]), std::string::npos) << lines[i];
    }
  }
}

TEST(ServicesConfig, AMissingFileSwitchesEverythingOffWithOneErrorLine) {
  testing::TempDir dir;
  testing::CapturingLogSink logs;
  // A missing file gives the all-off default and one line naming the file.
  EXPECT_EQ(ServicesConfig::load(dir.path() / "absent.json"), ServicesConfig{});
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_NE(logs.lines()[0].find("absent.json"), std::string::npos);
}

TEST(ServicesConfig, TheUsersFileOverridesTheInstalledOne) {
  testing::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  testing::CapturingLogSink logs;
  EXPECT_EQ(ServicesConfig::loadDefault(), ServicesConfig::load(installedServicesFile()));
  fs::create_directories(dir.path() / "tamberlyne");
  // The user's file at $XDG_CONFIG_HOME/tamberlyne/services.json now takes the place of the
  // installed one.
  std::ofstream(dir.path() / "tamberlyne" / "services.json") << R"({"updateFeedURL":"https://u.example/f"})";
  EXPECT_EQ(ServicesConfig::loadDefault().updateFeedURL, "https://u.example/f");
  // The missing user file in the first call logs nothing, unlike load on a missing path.
  EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace tamberlyne::core
