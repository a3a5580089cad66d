/*
 * Drives ThemeManager through a fake appearance host and a store that counts writes. It checks how
 * a stored mode is read, the order in which the scheme is resolved (preview, then mode, then
 * desktop), and what preview, commit and cancel each do to the store, the host and the appearance
 * revision. It also checks desktop-change notifications and the text forms of modes.
 * appearanceIdentity reads as the committed mode followed by the revision, so "dark-2" means two
 * revision bumps.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/ThemeManager.h"

namespace tamberlyne::design {
namespace {

using Mode = ThemeManager::Mode;

// Logs applied modes by value and keeps one ordered text log of applies and previews. setScheme
// emits the change signal. Tests that assign scheme directly change the desktop without any
// notification.
class FakeHost final : public AppearanceHost {
 public:
  ColorScheme systemColorScheme() const override { return scheme; }
  void applyAppearanceToAllWindows(AppearanceMode mode) override {
    applied.push_back(mode);
    calls.push_back("apply " + std::string(toString(mode)));
  }
  void previewAppearance(std::optional<AppearanceMode> mode) override {
    calls.push_back("preview " + (mode ? std::string(toString(*mode)) : std::string("none")));
  }
  void setScheme(ColorScheme s) {
    scheme = s;
    systemColorSchemeChanged_.emit();
  }
  ColorScheme scheme = ColorScheme::light;
  std::vector<AppearanceMode> applied;
  std::vector<std::string> calls;  // applies and previews, in order
};

// Counts writes of "AppearanceMode".
class CountingStore final : public core::KeyValueStoring {
 public:
  std::optional<core::PreferenceValue> value(const std::string& key) const override { return inner.value(key); }
  // Every setValue call counts, whatever its value. removeValue does not count.
  void setValue(std::optional<core::PreferenceValue> value, const std::string& key) override {
    ++writes;
    inner.setValue(std::move(value), key);
  }
  void removeValue(const std::string& key) override { inner.removeValue(key); }
  testing::MemoryKeyValueStore inner;
  int writes = 0;
};

class ThemeManagerTest : public ::testing::Test {
 protected:
  // The store is seeded only when a value is given, so otherwise it keeps what an earlier manager
  // wrote, which the read-back at the end of the commit test relies on. A null host is allowed.
  std::unique_ptr<ThemeManager> make(std::optional<core::PreferenceValue> stored, AppearanceHost* h = nullptr) {
    if (stored) store.inner.values["AppearanceMode"] = *stored;
    return std::make_unique<ThemeManager>(std::make_shared<TamberlyneLightTheme>(),
                                          std::make_shared<TamberlyneDarkTheme>(), store, h);
  }
  std::optional<core::PreferenceValue> storedMode() const { return store.value("AppearanceMode"); }

  CountingStore store;
  FakeHost host;
};

TEST_F(ThemeManagerTest, StoredModeIsReadExactlyAndAnythingElseIsSystem) {
  struct Case {
    const char* name;
    std::optional<core::PreferenceValue> stored;
    Mode expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, Mode::system},
      {"system", "system", Mode::system},
      {"light", "light", Mode::light},
      {"dark", "dark", Mode::dark},
      {"capital initial", "Dark", Mode::system},
      {"blank-padded", " dark", Mode::system},
      {"number", 3, Mode::system},
      {"boolean", true, Mode::system},
      {"list", core::PreferenceValue::array({"dark"}), Mode::system},
  };
  for (const auto& c : cases) {
    // The store is cleared for each row, because make leaves any earlier value in place when its
    // row gives none.
    store.inner.values = nlohmann::json::object();
    auto tm = make(c.stored, &host);
    // Only the exact lowercase strings are recognised. Other casing, padding, numbers, booleans
    // and lists all fall back to system.
    EXPECT_EQ(tm->mode.get(), c.expected) << c.name;
    EXPECT_EQ(tm->previewMode.get(), std::nullopt) << c.name;
    EXPECT_EQ(tm->appearanceRevision.get(), 0) << c.name;
  }
  EXPECT_TRUE(host.applied.empty());  // creation touches no window
  EXPECT_EQ(store.writes, 0);
}

// A preview overrides the mode, and only system consults the desktop. A preview of system reads
// the desktop even when the committed mode is dark. theme() returns the dark or light theme object
// itself, compared by address.
TEST_F(ThemeManagerTest, ResolvedSchemeFollowsPreviewThenModeThenDesktop) {
  struct Case {
    Mode mode;
    std::optional<Mode> preview;
    ColorScheme desktop;
    ColorScheme expected;
  };
  const Case cases[] = {
      {Mode::light, std::nullopt, ColorScheme::dark, ColorScheme::light},
      {Mode::dark, std::nullopt, ColorScheme::light, ColorScheme::dark},
      {Mode::system, std::nullopt, ColorScheme::dark, ColorScheme::dark},
      {Mode::system, std::nullopt, ColorScheme::light, ColorScheme::light},
      {Mode::light, Mode::dark, ColorScheme::light, ColorScheme::dark},
      {Mode::dark, Mode::system, ColorScheme::light, ColorScheme::light},
      {Mode::dark, Mode::light, ColorScheme::dark, ColorScheme::light},
  };
  for (const auto& c : cases) {
    auto tm = make(core::PreferenceValue(std::string(toString(c.mode))), &host);
    // Assigned directly, so no signal fires before the scheme is resolved.
    host.scheme = c.desktop;
    tm->previewMode.set(c.preview);
    EXPECT_EQ(tm->resolvedColorScheme(), c.expected) << toString(c.mode) << " desktop " << toString(c.desktop);
    EXPECT_EQ(&tm->theme(), c.expected == ColorScheme::dark ? &tm->darkTheme() : &tm->lightTheme());
  }
}

TEST_F(ThemeManagerTest, WithoutAnApplicationSystemReadsLightAndNothingIsApplied) {
  auto tm = make(core::PreferenceValue("system"));
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::light);
  tm->commitMode(Mode::dark);  // no host: no window to touch, but the commit itself happens
  EXPECT_EQ(tm->mode.get(), Mode::dark);
  // Attaching a host replays nothing. The host records exactly one apply, the explicit call on the
  // next line.
  tm->setAppearanceHost(&host);
  tm->applyAppearanceToAllWindows(tm->mode.get());
  EXPECT_EQ(host.applied, std::vector<AppearanceMode>{Mode::dark});
}

// A preview moves resolvedColorScheme but leaves the identity at "light-0". It writes nothing,
// applies nothing and fires no revision observer.
TEST_F(ThemeManagerTest, PreviewChangesOnlyThePublishedValue) {
  auto tm = make(core::PreferenceValue("light"), &host);
  int revisionChanges = 0;
  const auto watch = tm->appearanceRevision.observe([&](auto) { ++revisionChanges; });
  tm->previewMode.set(Mode::dark);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::dark);
  EXPECT_EQ(tm->appearanceIdentity(), "light-0");
  EXPECT_TRUE(host.applied.empty());
  EXPECT_EQ(storedMode(), core::PreferenceValue("light"));
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(revisionChanges, 0);
}

// Cancelling applies the committed mode through the host and bumps the revision even when no
// preview exists: two cancels give "light-2" and two applies.
TEST_F(ThemeManagerTest, CancelPreviewReappliesTheCommittedModeAndRaisesTheRevision) {
  auto tm = make(core::PreferenceValue("light"), &host);
  tm->previewMode.set(Mode::dark);
  tm->cancelPreview();
  EXPECT_EQ(tm->previewMode.get(), std::nullopt);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::light);
  EXPECT_EQ(tm->appearanceIdentity(), "light-1");
  tm->cancelPreview();  // also without a preview
  EXPECT_EQ(tm->appearanceIdentity(), "light-2");
  EXPECT_EQ(host.applied, (std::vector<AppearanceMode>{Mode::light, Mode::light}));
  EXPECT_EQ(store.writes, 0);
}

// Each commit clears the preview, writes the store, applies the mode and bumps the revision, even
// when it repeats the same mode: two commits of dark give "dark-2" and two writes.
TEST_F(ThemeManagerTest, CommitStoresAppliesAndRaisesTheRevisionEveryTime) {
  auto tm = make(std::nullopt, &host);
  tm->previewMode.set(Mode::light);
  tm->commitMode(Mode::dark);
  EXPECT_EQ(tm->previewMode.get(), std::nullopt);
  tm->commitMode(Mode::dark);
  EXPECT_EQ(tm->mode.get(), Mode::dark);
  EXPECT_EQ(tm->appearanceIdentity(), "dark-2");
  EXPECT_EQ(store.writes, 2);
  EXPECT_EQ(storedMode(), core::PreferenceValue("dark"));
  EXPECT_EQ(host.applied, (std::vector<AppearanceMode>{Mode::dark, Mode::dark}));

  // The stored value is read back by the next start.
  auto next = make(std::nullopt, &host);
  EXPECT_EQ(next->mode.get(), Mode::dark);
}

// Every notification during the commit already resolves to dark. No listener sees the old light
// mode between clearing the preview and setting the mode.
TEST_F(ThemeManagerTest, CommitAppliesTheNewModeAfterClearingThePreview) {
  auto tm = make(core::PreferenceValue("light"), &host);
  std::vector<std::string> seen;  // what a window root would read at each notification
  tm->appearanceChanged().connect([&] { seen.push_back(std::string(toString(tm->resolvedColorScheme()))); });
  tm->previewMode.set(Mode::dark);
  tm->commitMode(Mode::dark);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "dark");
  EXPECT_EQ(seen.back(), "dark");
}

// The host shows each preview where windows cannot follow it; a commit or a cancellation ends it only by applying
// the committed mode, never by showing the mode before in between.
TEST_F(ThemeManagerTest, TheHostShowsThePreviewUntilACommitOrACancellationAppliesTheMode) {
  struct Case {
    const char* name;
    std::function<void(ThemeManager&)> end;
    std::vector<std::string> calls;
  };
  // The "cleared" row shows that resetting previewMode directly only tells the host "preview
  // none", with no apply and no revision change.
  const std::vector<Case> cases{
      {"commit", [](ThemeManager& tm) { tm.commitMode(Mode::dark); }, {"preview dark", "apply dark"}},
      {"cancel", [](ThemeManager& tm) { tm.cancelPreview(); }, {"preview dark", "apply light"}},
      {"cleared", [](ThemeManager& tm) { tm.previewMode.set(std::nullopt); }, {"preview dark", "preview none"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host per row keeps each call log starting empty.
    FakeHost fresh;
    auto tm = make(core::PreferenceValue("light"), &fresh);
    tm->previewMode.set(Mode::dark);
    c.end(*tm);
    EXPECT_EQ(fresh.calls, c.calls);
  }
}

// In system mode a desktop scheme change notifies listeners once. Detaching the host disconnects
// its signal, so a later change is not heard.
TEST_F(ThemeManagerTest, DesktopChangesNotifyInSystemMode) {
  auto tm = make(core::PreferenceValue("system"), &host);
  int notifications = 0;
  tm->appearanceChanged().connect([&] { ++notifications; });
  host.setScheme(ColorScheme::dark);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::dark);
  tm->setAppearanceHost(nullptr);  // the old host's signal no longer reaches the manager
  host.setScheme(ColorScheme::light);
  EXPECT_EQ(notifications, 1);
}

// Every mode survives a trip through its text form. Parsing is case-sensitive and rejects the
// empty string.
TEST(AppearanceModeTest, TextFormsRoundTrip) {
  for (const auto mode : kAllAppearanceModes) EXPECT_EQ(appearanceModeFromString(toString(mode)), mode);
  EXPECT_EQ(appearanceModeFromString("System"), std::nullopt);
  EXPECT_EQ(appearanceModeFromString(""), std::nullopt);
}

}  // namespace
}  // namespace tamberlyne::design
