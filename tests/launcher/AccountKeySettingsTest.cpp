// The account key as the settings window edits it: stored in the secret store on save, removed when cleared, the
// premium list refreshed after each accepted save, and nothing lost when the store refuses.
#include <gtest/gtest.h>

#include "PremiumTestSupport.h"
#include "TestSupport.h"
#include "launcher/AccountKeySettings.h"

namespace tamberlyne::launcher {
namespace {

class AccountKeySettingsTest : public testing::TelemetryFixture {
 protected:
  testing::MemorySecretStore store;
  int refreshes = 0;
  std::function<void()> refresh = [this] { ++refreshes; };
};

TEST_F(AccountKeySettingsTest, ShowsTheStoredKeyAndStartsWithoutChanges) {
  store.key = "stored-key";
  AccountKeySettings settings(store, refresh);
  EXPECT_TRUE(settings.isAvailable());
  EXPECT_EQ(settings.draftKey.get(), "stored-key");
  EXPECT_FALSE(settings.hasChanges());
  settings.draftKey.set("other");
  EXPECT_TRUE(settings.hasChanges());
  settings.cancel();
  EXPECT_EQ(settings.draftKey.get(), "stored-key");
  EXPECT_FALSE(settings.hasChanges());
  EXPECT_EQ(refreshes, 0);
}

TEST_F(AccountKeySettingsTest, SaveStoresOrRemovesTheKeyThenRefreshesThePremiumList) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string typed;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"new key", std::nullopt, "abc-123", "abc-123"},
      {"replaced key", "old", "new", "new"},
      {"cleared", "old", "", std::nullopt},
      {"blanks only count as cleared", "old", "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    store.key = c.stored;
    refreshes = 0;
    AccountKeySettings settings(store, refresh);
    settings.draftKey.set(c.typed);
    ASSERT_TRUE(settings.save()) << c.name;
    EXPECT_EQ(store.key, c.expected) << c.name;
    EXPECT_EQ(refreshes, 1) << c.name;
    EXPECT_FALSE(settings.hasChanges()) << c.name;
  }
  EXPECT_FALSE(logs.contains("abc-123"));
}

TEST_F(AccountKeySettingsTest, WithoutTheStoreTheFieldIsOffAndASaveLosesNothing) {
  store.key = "kept";
  store.available = false;
  AccountKeySettings settings(store, refresh);
  EXPECT_FALSE(settings.isAvailable());
  EXPECT_EQ(settings.draftKey.get(), "");

  // The store goes away between opening and saving: the draft stays, nothing is refreshed.
  store.available = true;
  AccountKeySettings open(store, refresh);
  store.available = false;
  open.draftKey.set("typed");
  EXPECT_FALSE(open.save());
  EXPECT_EQ(open.draftKey.get(), "typed");
  EXPECT_TRUE(open.hasChanges());
  EXPECT_EQ(store.key, "kept");
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(logs.contains("typed"));
}

}  // namespace
}  // namespace tamberlyne::launcher
