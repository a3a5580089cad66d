/*
 * Checks what each AppUpdaterDelegate callback leaves in the TelemetryFixture's log, crash
 * reporter breadcrumbs, non-fatal reports and analytics events, with one table row per callback.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "updates/AppUpdaterDelegate.h"

namespace tamberlyne::updates {
namespace {

class AppUpdaterDelegateTest : public testing::TelemetryFixture {
 protected:
  AppUpdaterDelegate delegate;
  // A single error is shared by every row; its domain and description are what a non-fatal report
  // must carry.
  UpdaterError error{"Updater", 1, "The update feed could not be reached: refused"};
};

TEST_F(AppUpdaterDelegateTest, EachCallbackLeavesItsTrace) {
  struct Case {
    const char* name;
    std::function<void(AppUpdaterDelegate&, const UpdaterError&)> call;
    std::vector<std::string> writtenLines;  // only error lines are written
    std::vector<std::string> breadcrumbs;
    std::size_t nonFatals;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
  };
  // The rows show the pattern. Error callbacks write a log line and one non-fatal report, while
  // the others leave only a breadcrumb. Only a finished cycle and a found update send analytics
  // events.
  const std::vector<Case> cases{
      {"cycle failed", [](auto& d, const auto& e) { d.updateCycleFinished(e); },
       {"Updater: update cycle finished with error — The update feed could not be reached: refused"}, {}, 1,
       {{"update_check_completed", {{"succeeded", false}}}}},
      {"cycle clean", [](auto& d, const auto&) { d.updateCycleFinished(std::nullopt); }, {},
       {"updater: update cycle finished OK"}, 0, {{"update_check_completed", {{"succeeded", true}}}}},
      {"found", [](auto& d, const auto&) { d.foundValidUpdate("3.9.0"); }, {}, {"updater: update found - 3.9.0"}, 0,
       {{"update_found", {{"version", "3.9.0"}}}}},
      {"none found", [](auto& d, const auto&) { d.foundNoUpdate(); }, {}, {"updater: no update found"}, 0, {}},
      {"feed loaded", [](auto& d, const auto&) { d.finishedLoadingFeed(); }, {}, {"updater: appcast loaded"}, 0, {}},
      {"will download", [](auto& d, const auto&) { d.willDownloadUpdate("3.9.0"); }, {},
       {"updater: download started - 3.9.0"}, 0, {}},
      {"download failed", [](auto& d, const auto& e) { d.failedToDownloadUpdate("3.9.0", e); },
       {"Updater: failed to download update 3.9.0 — The update feed could not be reached: refused"}, {}, 1, {}},
      // No cycle ran: nothing is counted, nothing reported as failed.
      {"check not started", [](auto& d, const auto& e) { d.checkCouldNotStart(e); }, {}, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All four sinks are cleared so that each row sees only its own effects.
    logs.clear();
    crashReporter.breadcrumbs.clear();
    crashReporter.nonFatals.clear();
    analytics.events.clear();

    c.call(delegate, error);

    std::size_t matched = 0;
    // The log may hold other lines, so each expected line is looked up rather than the whole log
    // being compared.
    for (const auto& expected : c.writtenLines) matched += logs.contains(expected) ? 1 : 0;
    EXPECT_EQ(matched, c.writtenLines.size());
    EXPECT_EQ(crashReporter.breadcrumbs, c.breadcrumbs);
    // ASSERT, so that the report is indexed below only when one exists.
    ASSERT_EQ(crashReporter.nonFatals.size(), c.nonFatals);
    if (c.nonFatals) {
      EXPECT_EQ(crashReporter.nonFatals[0].domain, "Updater");
      EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, error.localizedDescription);
    }
    ASSERT_EQ(analytics.events.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(analytics.events[i].name, c.events[i].first);
      EXPECT_EQ(analytics.events[i].parameters, c.events[i].second);
    }
  }
}

}  // namespace
}  // namespace tamberlyne::updates
