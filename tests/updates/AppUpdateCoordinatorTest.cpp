/*
 * Tests how AppUpdateCoordinator turns an UpdateDecision into ForceUpdateGate state. Blocking
 * decisions raise the gate with the running and required version pairs and the download address
 * from the config source. Non-blocking ones leave the gate down without reading the targets. A
 * missing or expired updater controller stops the gate from being raised at all. Also checks
 * ForceUpdateGate's filter on download addresses and how its shared instance is replaced.
 */
#include <gtest/gtest.h>

#include "UpdatesFakes.h"
#include "TestSupport.h"
#include "updates/AppUpdateCoordinator.h"

namespace tamberlyne::updates {
namespace {

class AppUpdateCoordinatorTest : public testing::TelemetryFixture {
 protected:
  AppUpdateCoordinatorTest() {
    // From the cases below, the order is minimum version, minimum build, latest version, latest
    // build, then the optional flag. The running 3.7.2 build 41 is below both targets.
    source.targets = {"3.8.0", 0, "3.9.2", 392, true};
    source.downloadURL = "https://tamberlyne.org/download-file";
    coordinator.updaterController = updater;
  }
  ForceUpdateGate gate;
  FakeUpdateConfigSource source;
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
  // Declared after gate and source, which it is built from.
  AppUpdateCoordinator coordinator{gate, source, RunningVersion{"3.7.2", 41}};
};

TEST_F(AppUpdateCoordinatorTest, BlockingDecisionsRaiseTheGateWithTheirRequiredPair) {
  struct Case {
    UpdateDecision decision;
    std::string required;
    std::int64_t requiredBuild;
  };
  for (const auto& c : {Case{UpdateDecision::belowMinimum, "3.8.0", 0},
                        Case{UpdateDecision::forceLatest, "3.9.2", 392}}) {
    // Each case gets a fresh gate and coordinator, so the second case never sees state the first
    // one raised.
    ForceUpdateGate freshGate;
    AppUpdateCoordinator fresh{freshGate, source, RunningVersion{"3.7.2", 41}};
    fresh.updaterController = updater;
    fresh.applyUpdateDecision(c.decision);
    EXPECT_TRUE(freshGate.isBlocking.get());
    EXPECT_EQ(freshGate.currentMarketing.get(), "3.7.2");
    EXPECT_EQ(freshGate.currentBuild.get(), 41);
    EXPECT_EQ(freshGate.requiredMarketing.get(), c.required);
    EXPECT_EQ(freshGate.requiredBuild.get(), c.requiredBuild);
    EXPECT_EQ(freshGate.manualDownloadURL.get(), "https://tamberlyne.org/download-file");
  }
  // The same updater served both coordinators, so a count of zero covers both decisions.
  EXPECT_EQ(updater->checks, 0);  // no path starts an update check
}

TEST_F(AppUpdateCoordinatorTest, NonBlockingDecisionsLeaveTheGateDownAndReadNothing) {
  for (auto decision : {UpdateDecision::none, UpdateDecision::optionalUpdate}) {
    coordinator.applyUpdateDecision(decision);
    EXPECT_FALSE(gate.isBlocking.get());
    EXPECT_EQ(gate.requiredMarketing.get(), "");
  }
  // A count of zero shows that non-blocking decisions never consult the config source.
  EXPECT_EQ(source.targetReads, 0);
  EXPECT_EQ(updater->checks, 0);
}

TEST_F(AppUpdateCoordinatorTest, WithoutTheUpdaterNothingIsRaisedEvenBelowTheMinimum) {
  coordinator.updaterController.reset();
  coordinator.applyUpdateDecision(UpdateDecision::belowMinimum);
  EXPECT_FALSE(gate.isBlocking.get());

  // Only the test holds this updater. Once released.reset() drops it, the coordinator's reference
  // no longer reaches a live updater.
  auto released = std::make_shared<FakeUpdater>();
  coordinator.updaterController = released;
  released.reset();  // the application no longer holds it
  coordinator.applyUpdateDecision(UpdateDecision::forceLatest);
  EXPECT_FALSE(gate.isBlocking.get());
}

TEST_F(AppUpdateCoordinatorTest, ObserversOfBlockingFindTheOtherFieldsInPlace) {
  std::vector<std::string> seen;
  // The observer reads every other gate field when isBlocking changes. A single entry with every
  // field filled shows they were written before isBlocking flipped, and that it fired only once.
  const auto watch = gate.isBlocking.observe([&](const bool& blocking) {
    seen.push_back(std::to_string(blocking) + " " + gate.currentMarketing.get() + " " +
                   std::to_string(gate.currentBuild.get()) + " " + gate.requiredMarketing.get() + " " +
                   std::to_string(gate.requiredBuild.get()) + " " + gate.manualDownloadURL.get().value_or("-"));
  });
  coordinator.applyUpdateDecision(UpdateDecision::belowMinimum);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 3.7.2 41 3.8.0 0 https://tamberlyne.org/download-file"}));
}

TEST_F(AppUpdateCoordinatorTest, WithoutADownloadAddressTheGateHasNone) {
  // With no address the gate is still raised; only its download address stays empty.
  source.downloadURL.reset();
  coordinator.applyUpdateDecision(UpdateDecision::belowMinimum);
  EXPECT_TRUE(gate.isBlocking.get());
  EXPECT_EQ(gate.manualDownloadURL.get(), std::nullopt);
}

TEST(ForceUpdateGate, OpensOnlyWebAddressesForTheManualDownload) {
  struct Case {
    std::optional<std::string> url;
    bool opens;
  };
  // The scheme check ignores case, so HTTP is accepted. A missing or empty address, a file address
  // and a javascript address open nothing.
  const std::vector<Case> cases{
      {"https://tamberlyne.org/download-file", true},
      {"HTTP://tamberlyne.org/download", true},
      {std::nullopt, false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("none"));
    ForceUpdateGate gate;
    std::vector<std::string> opened;
    gate.setURLOpener([&](const std::string& url) { opened.push_back(url); });
    gate.manualDownloadURL.set(c.url);
    gate.openManualDownload();
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      EXPECT_EQ(opened[0], *c.url);
    }
  }
}

TEST(ForceUpdateGate, SharedInstanceCanBeReplacedForTests) {
  ForceUpdateGate own;
  ForceUpdateGate::setSharedForTesting(&own);
  EXPECT_EQ(&ForceUpdateGate::shared(), &own);
  // Passing null restores the default shared instance, which starts not blocking.
  ForceUpdateGate::setSharedForTesting(nullptr);
  EXPECT_NE(&ForceUpdateGate::shared(), &own);
  EXPECT_FALSE(ForceUpdateGate::shared().isBlocking.get());
}

}  // namespace
}  // namespace tamberlyne::updates
