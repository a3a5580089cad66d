/*
 * Drives AppStartup with scripted services. The account-key look-up and the remote-config fetch
 * store their completions, and the test answers them when it chooses. The update policy and the
 * first window append to a shared order log. The tests check what start sets up synchronously,
 * what runs only once the loop idles, how the key sets or clears both telemetry identifiers, and
 * that remote flags and the update policy take effect only after the fetch ends.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppStartup.h"
#include "core/Sha256.h"

namespace app = tamberlyne::app;
namespace tt = tamberlyne::testing;

namespace {

class AppStartupTest : public tt::TelemetryFixture {
 protected:
  // Each service records into the fixture. The look-up and the fetch hand back nothing at once:
  // answerLookup and finishFetch complete them later.
  app::StartupServices services() {
    app::StartupServices s;
    s.lookUpAccountKey = [this](std::function<void(std::optional<std::string>)> done) {
      ++lookups;
      pendingLookup = std::move(done);
    };
    s.fetchRemoteConfig = [this](std::function<void()> done) {
      order.push_back("fetch");
      crashReporter.log("remote_config: fetch started");
      pendingFetch = std::move(done);
    };
    s.featureFlags = [this] { return flags; };
    s.applyUpdatePolicy = [this] {
      // The policy reads the flags' document after they were applied.
      order.push_back(std::string("update policy, analytics ") +
                      (analytics.collectionEnabled.value_or(true) ? "on" : "off"));
    };
    s.presentInitialWindow = [this] {
      order.push_back("first window");
      crashReporter.log("window_manager: launcher window shown");
    };
    return s;
  }

  // The Secret Service answers with the key stored now.
  void answerLookup() {
    ASSERT_TRUE(pendingLookup);
    // The completion is moved out and the member cleared before the call, so the member is free if
    // the completion stores another one.
    auto done = std::move(pendingLookup);
    pendingLookup = nullptr;
    done(accountKey);
  }

  void finishFetch() {
    ASSERT_TRUE(pendingFetch);
    auto done = std::move(pendingFetch);
    pendingFetch = nullptr;
    done();
    // Lets the work the completion queued on the loop run, so its effects are visible to the
    // assertions that follow.
    loop.runUntilIdle();
  }

  std::optional<std::string> accountKey;
  // Default flags that featureFlags returns; individual tests overwrite them before constructing
  // AppStartup.
  app::StartupFeatureFlags flags{true, true, "shortcuts,crash_reporting,analytics"};
  std::vector<std::string> order;
  std::function<void()> pendingFetch;
  std::function<void(std::optional<std::string>)> pendingLookup;
  int lookups = 0;
};

TEST_F(AppStartupTest, ConfiguresTelemetryBeforeQueuingTheLaunchTaskAndTheFirstWindow) {
  accountKey = "account-key";
  app::AppStartup startup(services());
  startup.start();

  // Nothing asynchronous has run yet: only the synchronous set-up.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(crashReporter.collectionEnabled, true);
  EXPECT_EQ(crashReporter.customValue("app_environment"), nlohmann::json("Production"));
  EXPECT_EQ(crashReporter.customValue("app_version"), nlohmann::json("3.8.0"));
  EXPECT_TRUE(crashReporter.customValue("build_number")->is_number_integer());
  EXPECT_EQ(analytics.collectionEnabled, true);
  // start issues the key look-up synchronously, exactly once.
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(crashReporter.breadcrumbs, std::vector<std::string>{"app: launch started"});

  loop.runUntilIdle();
  // The fetch and the first window were both queued by start, and they run in that order.
  EXPECT_EQ(order, (std::vector<std::string>{"fetch", "first window"}));
  EXPECT_EQ(crashReporter.breadcrumbs,
            (std::vector<std::string>{"app: launch started", "remote_config: fetch started",
                                      "window_manager: launcher window shown"}));
}

// A locked or slow keyring holds back neither the launch task nor the first window; the identifiers follow the
// key once the look-up answers.
TEST_F(AppStartupTest, TheFirstWindowDoesNotWaitForTheAccountKey) {
  accountKey = "account-key";
  app::AppStartup startup(services());
  startup.start();
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"fetch", "first window"}));
  EXPECT_FALSE(crashReporter.userID.has_value()) << "no identifier before the key is known";
  EXPECT_FALSE(analytics.userIDSet);

  answerLookup();
  // The expected identifier is the first 16 hex characters of the key's SHA-256.
  const auto expectedID = tamberlyne::core::sha256Hex("account-key").substr(0, 16);
  EXPECT_EQ(crashReporter.userID, expectedID);
  EXPECT_EQ(analytics.userID, expectedID);
  EXPECT_EQ(lookups, 1) << "start-up looks the key up once";
}

TEST_F(AppStartupTest, BlankOrMissingAccountKeyClearsBothIdentifiers) {
  // A missing key, a whitespace-only key and an empty key must all count as no key.
  for (std::optional<std::string> key : {std::optional<std::string>{}, std::optional<std::string>{" \n\t"},
                                         std::optional<std::string>{""}}) {
    accountKey = key;
    // Stale values prove the answer actively clears the identifiers instead of leaving them alone.
    analytics.userID = "stale";
    crashReporter.userID = "stale";
    app::AppStartup startup(services());
    startup.start();
    answerLookup();
    // The crash reporter's identifier becomes an empty string, while the analytics identifier
    // becomes unset.
    EXPECT_EQ(crashReporter.userID, "");
    EXPECT_EQ(analytics.userID, std::nullopt);
    loop.runUntilIdle();
  }
}

TEST_F(AppStartupTest, RemoteFlagsSwitchCollectionOnlyAfterTheFetch) {
  // Both remote switches are off, so collection is expected to stay on until the fetch finishes
  // and then turn off.
  flags = {false, false, "shortcuts"};
  app::AppStartup startup(services());
  startup.start();
  loop.runUntilIdle();
  EXPECT_EQ(crashReporter.collectionEnabled, true) << "still on while the fetch is in flight";
  EXPECT_EQ(analytics.collectionEnabled, true);
  EXPECT_EQ(order.back(), "first window") << "the first window does not wait for the fetch";

  finishFetch();
  EXPECT_EQ(crashReporter.collectionEnabled, false);
  EXPECT_EQ(analytics.collectionEnabled, false);
  EXPECT_EQ(crashReporter.customValue("active_feature_flags"), nlohmann::json("shortcuts"));
}

TEST_F(AppStartupTest, LaunchTaskAppliesTheUpdatePolicyOnceAfterTheRemoteSwitches) {
  flags = {true, false, "shortcuts,crash_reporting"};
  app::AppStartup startup(services());
  bool finished = false;
  // Calls runLaunchTasks on its own, without start, so no first window is queued and the order
  // holds only the fetch and the policy.
  startup.runLaunchTasks([&] { finished = true; });
  EXPECT_EQ(order, std::vector<std::string>{"fetch"}) << "nothing is decided before the fetch ends";
  finishFetch();
  EXPECT_TRUE(finished);
  // The second switch is false, so the policy sees analytics already off; this proves the flags
  // were applied before it ran.
  EXPECT_EQ(order, (std::vector<std::string>{"fetch", "update policy, analytics off"}));
}

TEST_F(AppStartupTest, FetchFailingAtOnceStillFinishesTheTaskAndShowsTheFirstWindow) {
  auto s = services();
  s.fetchRemoteConfig = [](std::function<void()> done) { done(); };  // fails immediately, keeps the defaults
  app::AppStartup startup(std::move(s));
  startup.start();
  loop.runUntilIdle();
  // There is no "fetch" entry because the replacement service records nothing. The policy still
  // runs before the first window, with analytics on because the defaults were kept.
  EXPECT_EQ(order, (std::vector<std::string>{"update policy, analytics on", "first window"}));
  EXPECT_EQ(crashReporter.customValue("active_feature_flags"),
            nlohmann::json("shortcuts,crash_reporting,analytics"));
}

}  // namespace
