/*
 * Tests the update source that reads the update document and the force switch through the
 * remote-config manager, and the policy that turns them into a decision. A fake client stands
 * behind the manager: it completes every fetch at once as fetched from remote, and it looks each
 * key up first in a map the test edits, then in the defaults the manager registered. Because the
 * fake holds that map by reference, a value the test writes is seen on the next read without
 * another fetch.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "UpdatesFakes.h"
#include "core/RemoteConfigManager.h"
#include "updates/AppUpdateConfig.h"
#include "updates/AppUpdateCoordinator.h"
#include "updates/AppUpdatePolicy.h"
#include "updates/RemoteConfigUpdateSource.h"

namespace tamberlyne::updates {
namespace {

// Active values set by the test; registered defaults as the manager registers them.
class FakeRemoteConfigClient final : public core::RemoteConfigClient {
 public:
  // Keeps a reference to the fixture's map, so that map must outlive this client.
  explicit FakeRemoteConfigClient(std::map<std::string, core::RemoteValue>& active) : active_(active) {}
  void setMinimumFetchInterval(std::chrono::seconds) override {}
  // Merges rather than replaces, so a later call adds to earlier defaults and overrides them key
  // by key.
  void setDefaults(const std::map<std::string, core::RemoteValue>& defaults) override {
    for (const auto& [key, value] : defaults) defaults_[key] = value;
  }
  // Calls the completion synchronously, before returning, with a remote fetch status.
  void fetchAndActivate(std::function<void(const core::RemoteFetchResult&)> completion) override {
    completion(core::RemoteFetchStatus::fetchedFromRemote);
  }
  // Gives an empty string both for an unknown key and for a key that holds a value of another
  // type.
  std::string stringValue(const std::string& key) const override {
    const auto* value = find(key);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "";
  }
  // False for an unknown key, for a value that isn't a bool, and for a stored false.
  bool boolValue(const std::string& key) const override {
    const auto* value = find(key);
    return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
  }

 private:
  // Active values shadow defaults, so when a key has both, the test's value wins.
  const core::RemoteValue* find(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return &it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return &it->second;
    return nullptr;
  }
  std::map<std::string, core::RemoteValue>& active_;
  std::map<std::string, core::RemoteValue> defaults_;
};

class RemoteConfigUpdateSourceTest : public testing::TelemetryFixture {
 protected:
  // Runs after every member is built, so the defaults are in place before any test body reads the
  // manager.
  RemoteConfigUpdateSourceTest() { RemoteConfigUpdateSource::registerDefaults(manager); }

  std::map<std::string, core::RemoteValue> active;
  // Members are built in declaration order, and each of active, manager and source needs the one
  // before it.
  core::RemoteConfigManager manager{std::make_unique<FakeRemoteConfigClient>(active)};
  RemoteConfigUpdateSource source{manager};
};

TEST_F(RemoteConfigUpdateSourceTest, BuiltInConfigurationNeverBlocksThisVersion) {
  // The later expectations hold only while the running version is this one.
  EXPECT_EQ(RunningVersion::current().marketing, "3.8.0");
  EXPECT_EQ(AppUpdatePolicy::evaluate(manager), UpdateDecision::none);
  EXPECT_EQ(AppUpdatePolicy::evaluate(source, {"3.8.0", 0}), UpdateDecision::none);

  // With the switch on as well, the default document's latest is the running version itself.
  active[kForceUpdateEnabledKey] = true;
  EXPECT_EQ(AppUpdatePolicy::evaluate(manager), UpdateDecision::none);
  // The fallback document's minimum is not above the running version, which is why even the
  // enabled switch yields no block.
  auto fallback = RemoteConfigUpdateSource::targetsOf(AppUpdateConfig::fallback());
  EXPECT_FALSE(AppUpdatePolicy::isBelow(RunningVersion::current(), fallback.minimumSupportedVersion,
                                        fallback.minimumSupportedBuildVersion));

  ForceUpdateGate gate;
  AppUpdateCoordinator coordinator(gate, source);
  auto updater = std::make_shared<FakeUpdater>();
  coordinator.updaterController = updater;
  // Applying a none decision with an updater attached leaves the gate open.
  coordinator.applyUpdateDecision(AppUpdatePolicy::evaluate(manager));
  EXPECT_FALSE(gate.isBlocking.get());
}

TEST_F(RemoteConfigUpdateSourceTest, ReadsTheDocumentAndTheSwitch) {
  // Only the app-update key is set, so the force switch stays at its registered default of off;
  // the address is padded and has an upper-case scheme.
  active[kAppUpdateConfigKey] = std::string(R"({"schemaVersion":1,"latestVersion":"3.9.1",
      "latestBuildVersion":391,"minimumSupportedVersion":"3.8.5","minimumSupportedBuildVersion":385,
      "optionalUpdateEnabled":true,"macOSDownloadURL":" HTTPS://tamberlyne.org/get "})");
  manager.fetchRemoteConfig();
  // The source is read only after the fixture's loop has run out of work.
  loop.runUntilIdle();
  // Targets in order: minimum marketing and build, latest marketing and build, then the optional
  // flag.
  EXPECT_EQ(source.updateTargets(), (UpdateTargets{"3.8.5", 385, "3.9.1", 391, true}));
  EXPECT_FALSE(source.forceUpdateEnabled());
  // At exactly the minimum, with the switch off and optional updates on, the newer release is
  // offered as optional.
  EXPECT_EQ(AppUpdatePolicy::evaluate(source, {"3.8.5", 385}), UpdateDecision::optionalUpdate);
  active[kForceUpdateEnabledKey] = true;
  // No fetch in between: the source reads the switch through the manager on every call.
  EXPECT_TRUE(source.forceUpdateEnabled());
  EXPECT_EQ(AppUpdatePolicy::evaluate(source, {"3.8.5", 385}), UpdateDecision::forceLatest);
  // Build 999 is above the minimum build 385, but marketing 3.8.0 is below 3.8.5, so the marketing
  // version decides.
  EXPECT_EQ(AppUpdatePolicy::evaluate(source, {"3.8.0", 999}), UpdateDecision::belowMinimum);
  // The padded address with an upper-case scheme still counts as a download address.
  EXPECT_TRUE(source.manualDownloadURL().has_value());
}

}  // namespace
}  // namespace tamberlyne::updates
