// The account key as the settings window edits it: looked up without waiting and shown when it arrives, with what the
// user did meanwhile kept; stored in the secret store on save, removed when cleared, the premium list refreshed after
// each accepted save, and nothing lost when the store refuses.
#include <gtest/gtest.h>

#include <vector>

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

TEST_F(AccountKeySettingsTest, ShowsTheStoredKeyWhenItArrivesAndStartsWithoutChanges) {
  store.key = "stored-key";
  AccountKeySettings settings(store, refresh);
  EXPECT_EQ(settings.draftKey.get(), "") << "the key is not read while the window opens";
  EXPECT_EQ(store.lookups, 1u);
  loop.runUntilIdle();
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

// The keyring answers late; its answer is what it held when asked, even after a save meanwhile.
TEST_F(AccountKeySettingsTest, WhatTheUserDoesBeforeTheKeyArrivesIsNotUndoneByIt) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // in turn, before the answer
    bool saveBeforeArrival;
    std::string draftAfter;
    std::optional<std::string> storedAfter;
    bool changesAfter;
    int refreshes;
  };
  const Case cases[] = {
      {"untouched: the field fills on arrival", {}, false, "stored-key", "stored-key", false, 0},
      {"a save before arrival keeps the stored key", {}, true, "stored-key", "stored-key", false, 0},
      {"blanks are no key: a save keeps the stored one", {"   "}, true, "stored-key", "stored-key", false, 0},
      {"typed and erased again: the field fills", {"x", ""}, false, "stored-key", "stored-key", false, 0},
      {"a typed key wins over the arriving one", {"typed-key"}, false, "typed-key", "stored-key", true, 0},
      {"a typed key saved before arrival stays stored", {"typed-key"}, true, "typed-key", "typed-key", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.key = "stored-key";
    store.holdLookups = true;
    store.heldLookups.clear();
    refreshes = 0;
    AccountKeySettings settings(store, refresh);
    loop.runUntilIdle();
    ASSERT_EQ(store.heldLookups.size(), 1u) << "one look-up, still unanswered";
    EXPECT_EQ(settings.draftKey.get(), "");
    EXPECT_TRUE(settings.isAvailable()) << "the field is on while the store is asked";
    EXPECT_FALSE(settings.hasChanges());

    for (const auto& text : c.typed) settings.draftKey.set(text);
    if (c.saveBeforeArrival) {
      EXPECT_TRUE(settings.save());
    }
    store.answerHeldLookupWith(0, {.reachable = true, .key = "stored-key"});
    EXPECT_EQ(settings.draftKey.get(), c.draftAfter);
    EXPECT_EQ(store.key, c.storedAfter);
    EXPECT_EQ(settings.hasChanges(), c.changesAfter);
    EXPECT_EQ(refreshes, c.refreshes);
    settings.cancel();
    EXPECT_EQ(settings.draftKey.get(), c.storedAfter.value_or("")) << "cancelling goes back to the stored key";
  }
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
    loop.runUntilIdle();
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
  loop.runUntilIdle();
  EXPECT_FALSE(settings.isAvailable());
  EXPECT_EQ(settings.draftKey.get(), "");
  EXPECT_FALSE(settings.hasChanges());

  // The store goes away between opening and saving: the draft stays, nothing is refreshed.
  store.available = true;
  AccountKeySettings open(store, refresh);
  loop.runUntilIdle();
  store.available = false;
  open.draftKey.set("typed");
  EXPECT_FALSE(open.save());
  EXPECT_EQ(open.draftKey.get(), "typed");
  EXPECT_TRUE(open.hasChanges());
  EXPECT_EQ(store.key, "kept");
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(logs.contains("typed"));
}

// Closing the window before the keyring answers leaves the answer nothing to touch (in the sanitizer build a touch of
// the freed settings fails the run).
TEST_F(AccountKeySettingsTest, AnAnswerAfterTheWindowWentIsDropped) {
  store.key = "stored-key";
  {
    AccountKeySettings settings(store, refresh);
  }
  loop.runUntilIdle();
  EXPECT_EQ(store.lookups, 1u);
  EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace tamberlyne::launcher
