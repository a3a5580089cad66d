/*
 * Exercises crash reporting at two levels: `CrashReportingManager::shared()` passing keys,
 * breadcrumbs and non-fatals on to the fixture's `crashReporter`, and `LocalCrashReporter` writing
 * JSON report files into a folder. Non-fatal reports (`nonfatal-*`) are written by `record` only
 * while collection is on. Fatal reports (`fatal-*`) are written by the signal handler in a forked
 * child, so its process-wide handler never touches the test process. Both kinds share one cap of
 * `kMaxReports` newest files, and breadcrumbs are capped at `kMaxBreadcrumbs` newest entries.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "BundleInfo.h"
#include "TestSupport.h"
#include "core/Bundle.h"
#include "core/CrashReportingManager.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {

namespace fs = std::filesystem;

// Tests on this fixture read its `crashReporter` member, which holds what the manager passed on,
// and its `logs` member, which holds the log lines written during the test.
class CrashReportingManagerTest : public testing::TelemetryFixture {};

TEST_F(CrashReportingManagerTest, ConfigureSwitchesCollectionOnThenSetsTheThreeKeysWithTheirTypes) {
  // `configure` turns collection on and sets exactly three keys, in the order checked below.
  CrashReportingManager::shared().configure();
  EXPECT_EQ(crashReporter.collectionEnabled, true);
  ASSERT_EQ(crashReporter.customValues.size(), 3u);
  // The build number is expected as the parsed value rather than the raw string. Comparing
  // `type()` as well catches a value that compares equal but is stored as another JSON kind, such
  // as 380 held as a float.
  const std::pair<std::string, nlohmann::json> expected[] = {
      {"app_environment", "Production"},
      {"app_version", bundle::kShortVersion},
      {"build_number", parseBuildNumber(bundle::kBuildNumber)},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(crashReporter.customValues[i], expected[i]);
    EXPECT_EQ(crashReporter.customValues[i].second.type(), expected[i].second.type()) << expected[i].first;
  }
  EXPECT_TRUE(crashReporter.customValue("build_number")->is_number_integer());
  EXPECT_TRUE(logs.lines().empty());  // the info line is dropped
}

TEST_F(CrashReportingManagerTest, KeysAndBreadcrumbsStillReachTheReporterWithCollectionOff) {
  auto& manager = CrashReportingManager::shared();
  manager.setCollectionEnabled(false);
  manager.setCustomValue(3, "open_tab_count");
  // At this level a null value is passed on as JSON null. `LocalCrashReporter` instead drops the
  // key on null.
  manager.setCustomValue(nullptr, "active_tab_url");
  manager.logBreadcrumb("window_manager: launcher window shown");
  EXPECT_EQ(crashReporter.collectionEnabled, false);
  EXPECT_EQ(crashReporter.customValue("open_tab_count"), nlohmann::json(3));
  EXPECT_EQ(crashReporter.customValue("active_tab_url"), nlohmann::json(nullptr));
  EXPECT_EQ(crashReporter.breadcrumbs, std::vector<std::string>{"window_manager: launcher window shown"});
}

TEST_F(CrashReportingManagerTest, RecordingANonFatalWritesExactlyOneErrorLine) {
  // The fields are the domain, code, description and user info, which the report file's `error`
  // object repeats.
  const NonFatalError error{"Tamberlyne.APIError", 2, "The server answered 500.", {{"status", 500}}};
  CrashReportingManager::shared().recordNonFatal(error);
  EXPECT_EQ(crashReporter.nonFatals, std::vector<NonFatalError>{error});
  ASSERT_EQ(logs.lines().size(), 1u);
  // The whole line follows the logger's format `❌ [file:line] message`, with the file named
  // relative to the source tree.
  EXPECT_TRUE(logs.lines()[0].starts_with("❌ [")) << logs.lines()[0];
  EXPECT_NE(logs.lines()[0].find("core/CrashReportingManager.cpp:"), std::string::npos) << logs.lines()[0];
  EXPECT_TRUE(logs.lines()[0].ends_with("] Non-fatal recorded: The server answered 500.")) << logs.lines()[0];
}

// The `error_code` overload makes a missing folder yield an empty list instead of throwing. Before
// the first report the `crash` subfolder may not exist yet.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
  }
  return out;
}

TEST(LocalCrashReporter, WritesNonFatalReportsOnlyWhileCollectionIsOn) {
  testing::TempDir dir;
  LocalCrashReporter reporter(dir.path() / "crash");
  const NonFatalError error{"Tamberlyne.SessionManagerFault", 0, "No free session slot.", {{"slot", 7}}};
  // A new reporter starts with collection off, so this record leaves no file, as the next line
  // checks.
  reporter.record(error);
  EXPECT_TRUE(filesStartingWith(reporter.directory(), "nonfatal-").empty());

  reporter.setCollectionEnabled(true);
  reporter.setCustomValue(20, "requested_tab_count");
  reporter.setCustomValue(true, "flag");
  reporter.setCustomValue("perTab", "session_isolation_mode");
  reporter.setCustomValue("https://a.example/", "active_tab_url");
  // Setting null removes `active_tab_url`, which is why the report's keys below hold only three
  // entries.
  reporter.setCustomValue(nullptr, "active_tab_url");
  reporter.setUserID("ba7816bf8f01cfea");
  reporter.log("app: launch started");
  reporter.record(error);
  reporter.setCollectionEnabled(false);
  // Recorded after collection is switched off again, so only the middle `record` produced a file.
  reporter.record(error);

  const auto files = filesStartingWith(reporter.directory(), "nonfatal-");
  ASSERT_EQ(files.size(), 1u);
  // Masking with `perms::all` keeps only the permission bits, so the file must be 0600: readable
  // and writable by its owner alone.
  EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto report = nlohmann::json::parse(*readFile(files[0]));
  EXPECT_EQ(report["keys"], (nlohmann::json{{"requested_tab_count", 20}, {"flag", true},
                                            {"session_isolation_mode", "perTab"}}));
  // Integers and booleans keep their JSON kinds in the written file rather than becoming strings.
  EXPECT_TRUE(report["keys"]["requested_tab_count"].is_number_integer());
  EXPECT_TRUE(report["keys"]["flag"].is_boolean());
  EXPECT_EQ(report["user_id"], "ba7816bf8f01cfea");
  EXPECT_EQ(report["breadcrumbs"], (nlohmann::json{"app: launch started"}));
  EXPECT_EQ(report["error"], (nlohmann::json{{"domain", "Tamberlyne.SessionManagerFault"}, {"code", 0},
                                             {"description", "No free session slot."}, {"user_info", {{"slot", 7}}}}));
}

TEST(LocalCrashReporter, KeepsOnlyTheNewestBreadcrumbs) {
  testing::TempDir dir;
  LocalCrashReporter reporter(dir.path());
  // With N = `kMaxBreadcrumbs`, N + 6 logs drop steps 0 to 5, leaving steps 6 to N + 5.
  const auto total = LocalCrashReporter::kMaxBreadcrumbs + 6;
  for (std::size_t i = 0; i < total; ++i) reporter.log("step " + std::to_string(i));
  const auto crumbs = reporter.snapshot()["breadcrumbs"];
  ASSERT_EQ(crumbs.size(), LocalCrashReporter::kMaxBreadcrumbs);
  EXPECT_EQ(crumbs.front(), "step 6");
  EXPECT_EQ(crumbs.back(), "step " + std::to_string(total - 1));
}

// Four threads log 50 each, 200 in all. The list must still end at exactly the cap, so no
// concurrent `log` is lost or overruns it.
TEST(LocalCrashReporter, BreadcrumbsFromSeveralThreadsAreAllTaken) {
  testing::TempDir dir;
  LocalCrashReporter reporter(dir.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&reporter, t] {
      for (int i = 0; i < 50; ++i) reporter.log("t" + std::to_string(t) + " " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(reporter.snapshot()["breadcrumbs"].size(), LocalCrashReporter::kMaxBreadcrumbs);
}

// The result is a set, so the order in which `directory_iterator` lists the files does not matter.
std::set<std::string> descriptionsIn(const std::vector<fs::path>& files) {
  std::set<std::string> out;
  for (const auto& file : files) out.insert(nlohmann::json::parse(*readFile(file))["error"]["description"]);
  return out;
}

// A fault repeated in a loop leaves only the newest reports behind.
TEST(LocalCrashReporter, KeepsOnlyTheNewestNonFatalReports) {
  testing::TempDir dir;
  LocalCrashReporter reporter(dir.path() / "crash");
  reporter.setCollectionEnabled(true);
  // Recording `kMaxReports` + 50 reports should remove the 50 oldest, leaving descriptions `fault
  // 50` up to `fault total-1`.
  const std::size_t total = LocalCrashReporter::kMaxReports + 50;
  for (std::size_t i = 0; i < total; ++i) reporter.record({"Tamberlyne.Fault", 1, "fault " + std::to_string(i), {}});

  const auto files = filesStartingWith(reporter.directory(), "nonfatal-");
  ASSERT_EQ(files.size(), LocalCrashReporter::kMaxReports);
  std::set<std::string> expected;
  for (std::size_t i = total - LocalCrashReporter::kMaxReports; i < total; ++i) expected.insert("fault " + std::to_string(i));
  EXPECT_EQ(descriptionsIn(files), expected);
}

// A program that crashes at every start writes one fatal report per run; the next start (which installs the
// handler) and every later report trim the folder to the newest reports, whatever their kind. Other files stay.
TEST(LocalCrashReporter, KeepsOnlyTheNewestReportsAcrossCrashingRuns) {
  testing::TempDir dir;
  const auto crashDir = dir.path() / "crash";
  fs::create_directories(crashDir);
  const std::size_t earlierRuns = LocalCrashReporter::kMaxReports + 30;
  // Both the names and the order of writing grow with `run`, so "oldest" means the same thing
  // whether the files are sorted by name or by time.
  auto fatalName = [](std::size_t run) { return "fatal-" + std::to_string(1000 + run) + "-11.json"; };
  for (std::size_t run = 0; run < earlierRuns; ++run) writeFileAtomically(crashDir / fatalName(run), "{}\n");
  // Not a report file, so pruning must leave it in place.
  writeFileAtomically(crashDir / "notes.txt", "kept\n");

  const pid_t child = ::fork();  // installing the handler changes the whole process
  ASSERT_GE(child, 0);
  if (child == 0) {
    LocalCrashReporter reporter(crashDir);
    // `_exit` ends the child without running the copied test process's destructors or exit
    // handlers.
    reporter.installFatalSignalHandler();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A normal exit shows that installing the handler did not itself crash.
  ASSERT_TRUE(WIFEXITED(status));
  auto fatal = filesStartingWith(crashDir, "fatal-");
  EXPECT_EQ(fatal.size(), LocalCrashReporter::kMaxReports);
  // Installing the handler prunes the seeded `kMaxReports` + 30 files down to `kMaxReports`: runs
  // 0 to 29 go and run 30 stays.
  EXPECT_FALSE(fs::exists(crashDir / fatalName(29)));
  EXPECT_TRUE(fs::exists(crashDir / fatalName(30)));
  EXPECT_TRUE(fs::exists(crashDir / "notes.txt"));

  LocalCrashReporter reporter(crashDir);
  reporter.setCollectionEnabled(true);
  // This non-fatal makes `kMaxReports` + 1 reports of mixed kinds. The cap counts both kinds
  // together, so the oldest fatal file (run 30) is removed and `kMaxReports` - 1 fatal files
  // remain.
  reporter.record({"Tamberlyne.Fault", 1, "after the crashes", {}});
  EXPECT_EQ(filesStartingWith(crashDir, "fatal-").size(), LocalCrashReporter::kMaxReports - 1);
  EXPECT_FALSE(fs::exists(crashDir / fatalName(30))) << "the oldest report goes first";
  EXPECT_EQ(descriptionsIn(filesStartingWith(crashDir, "nonfatal-")), std::set<std::string>{"after the crashes"});
  EXPECT_TRUE(fs::exists(crashDir / "notes.txt"));
}

struct FatalCase {
  const char* name;
  bool collectionEnabled;
  std::size_t breadcrumbBytes;  // length of each filler breadcrumb left before the last one
};

// A child process installs the handler, leaves context behind and crashes; the parent reads what it wrote.
TEST(LocalCrashReporter, FatalSignalHandlerWritesTheCrashingRunsBreadcrumbsAndKeys) {
  // The third case fills the breadcrumbs with 4096-byte entries. The report must still be valid
  // JSON ending with the newest breadcrumb.
  const FatalCase cases[] = {
      {"collection on", true, 10},
      {"collection off", false, 10},
      {"more context than the handler's buffer", true, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto crashDir = dir.path() / "crash";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Core dumps are switched off so the deliberate crash leaves no core file behind.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      LocalCrashReporter reporter(crashDir);
      reporter.setCollectionEnabled(c.collectionEnabled);
      reporter.setCustomValue("Production", "app_environment");
      reporter.setCustomValue(380, "build_number");
      reporter.setUserID("ba7816bf8f01cfea");
      for (std::size_t i = 0; i < LocalCrashReporter::kMaxBreadcrumbs; ++i) {
        // Each filler ends in a lone `0xff` byte, which is not valid UTF-8. The JSON parse at the
        // end still has to succeed.
        reporter.log(std::string(c.breadcrumbBytes, 'x') + "\xff");
      }
      reporter.installFatalSignalHandler();
      // This breadcrumb is logged after the handler is installed, yet it must be the last one in
      // the report.
      reporter.log("webview_nav_failed: last step");
      std::raise(SIGSEGV);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must still die by SIGSEGV once the handler has written its report.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const auto files = filesStartingWith(crashDir, "fatal-");
    // With collection off, the crash writes no fatal file at all.
    if (!c.collectionEnabled) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().ends_with("-" + std::to_string(SIGSEGV) + ".json"));
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Passing `false` for exceptions turns invalid JSON into a discarded value instead of
    // throwing, which the next line checks.
    const auto report = nlohmann::json::parse(*readFile(files[0]), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["keys"], (nlohmann::json{{"app_environment", "Production"}, {"build_number", 380}}));
    EXPECT_TRUE(report["keys"]["build_number"].is_number_integer());
    EXPECT_EQ(report["user_id"], "ba7816bf8f01cfea");
    ASSERT_FALSE(report["breadcrumbs"].empty());
    EXPECT_EQ(report["breadcrumbs"].back(), "webview_nav_failed: last step");
  }
}

}  // namespace
}  // namespace tamberlyne::core
