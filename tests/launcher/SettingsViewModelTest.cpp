/*
 * Tests SettingsViewModel against a ThemeManager and an in-memory key-value store. The tests cover
 * fresh-install defaults, which draft edits count as changes and allow saving, previewing and
 * cancelling an appearance, and what a save writes, reports and broadcasts. The fixture listens to
 * the static LauncherStartURLPreferences::didSave signal for its whole lifetime and keeps every
 * payload, so any test can check whether a save told start-page listeners. Every model shares the
 * fixture's store and theme manager, so the save cases reset the store, payloads, analytics and
 * committed mode between runs.
 */
#include <gtest/gtest.h>

#include "LauncherFakes.h"
#include "TestSupport.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LauncherViewModel.h"
#include "launcher/SettingsViewModel.h"

namespace tamberlyne::launcher {
namespace {

using Mode = SettingsViewModel::Mode;

// Analytics events come from TelemetryFixture. The start-page payloads are gathered here.
class SettingsViewModelTest : public testing::TelemetryFixture {
 protected:
  SettingsViewModelTest() {
    connection = LauncherStartURLPreferences::didSave().connect(
        [this](const LauncherStartURLPreferencesSavePayload& payload) { payloads.push_back(payload); });
  }
  // The signal is static and outlives the fixture, and the slot captures `this`. Without the
  // disconnect, a later emit would push into a destroyed vector.
  ~SettingsViewModelTest() override { connection.disconnect(); }

  testing::MemoryKeyValueStore store;
  // The theme manager reads and writes the appearance through the same store as the model, so a
  // save leaves AppearanceMode in store.values beside the model's own keys.
  design::ThemeManager themeManager{std::make_shared<design::TamberlyneLightTheme>(),
                                    std::make_shared<design::TamberlyneDarkTheme>(), store};
  std::vector<LauncherStartURLPreferencesSavePayload> payloads;
  sigc::connection connection;
};

TEST_F(SettingsViewModelTest, FreshInstallReadsDefaults) {
  SettingsViewModel model(themeManager, store);
  EXPECT_EQ(model.committedMode.get(), Mode::system);
  EXPECT_EQ(model.draftMode.get(), Mode::system);
  EXPECT_EQ(model.committedDefaultURL.get(), "about:blank");
  EXPECT_FALSE(model.committedOpenBlankPage.get());
  EXPECT_TRUE(model.committedConfirmBeforeQuit.get());
  EXPECT_FALSE(model.hasChanges());
  // With no changes, saving is still allowed. The "nothing changed" case below shows that such a
  // save writes all four keys but reports and notifies nothing.
  EXPECT_TRUE(model.canSave());
}

TEST_F(SettingsViewModelTest, ChangesAndSaveEnablement) {
  struct Case {
    const char* name;
    std::function<void(SettingsViewModel&)> edit;
    bool hasChanges;
    bool canSave;
  };
  // The blank-URL cases only check a URL that is nothing but whitespace: it blocks saving unless
  // the blank page is chosen. A trailing space on a real URL still counts as a change, although
  // the save stores it trimmed.
  const std::vector<Case> cases{
      {"blank URL", [](auto& m) { m.draftDefaultURL.set("  \n"); }, true, false},
      {"blank URL with blank page", [](auto& m) {
         m.draftDefaultURL.set(" ");
         m.draftOpenBlankPage.set(true);
       }, true, true},
      {"trailing blank counts", [](auto& m) { m.draftDefaultURL.set("about:blank "); }, true, true},
      {"appearance", [](auto& m) { m.draftMode.set(Mode::dark); }, true, true},
      {"quit", [](auto& m) { m.draftConfirmBeforeQuit.set(false); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh model, so edits from one case never leak into the next.
    SettingsViewModel model(themeManager, store);
    c.edit(model);
    EXPECT_EQ(model.hasChanges(), c.hasChanges);
    EXPECT_EQ(model.canSave(), c.canSave);
  }
}

TEST_F(SettingsViewModelTest, PreviewAndCancel) {
  SettingsViewModel model(themeManager, store);
  model.draftMode.set(Mode::light);
  model.previewDraftMode(Mode::light);
  EXPECT_EQ(themeManager.previewMode.get(), Mode::light);
  // Previewing the committed mode (system) clears the preview rather than setting one.
  model.previewDraftMode(Mode::system);  // the committed mode ends the preview
  EXPECT_EQ(themeManager.previewMode.get(), std::nullopt);

  model.previewDraftMode(Mode::dark);
  model.draftMode.set(Mode::dark);
  model.draftDefaultURL.set("https://example.com");
  model.draftConfirmBeforeQuit.set(false);
  // Cancel must drop the drafts and the live preview together. The committed mode stays system,
  // and nothing is written or reported.
  model.cancelChanges();
  EXPECT_FALSE(model.hasChanges());
  EXPECT_EQ(themeManager.previewMode.get(), std::nullopt);
  EXPECT_EQ(themeManager.mode.get(), Mode::system);
  EXPECT_TRUE(store.values.empty());
  EXPECT_TRUE(analytics.events.empty());
}

TEST_F(SettingsViewModelTest, ClosingTheWindowEndsAPreviewAndOnlyAPreview) {
  SettingsViewModel model(themeManager, store);
  model.draftMode.set(Mode::dark);
  model.previewDraftMode(Mode::dark);
  ASSERT_EQ(themeManager.effectiveMode(), Mode::dark);
  // The revision counts full re-applications of the look, so the checks below can tell whether
  // closing rebuilt the windows.
  const auto revision = themeManager.appearanceRevision.get();
  model.windowWillClose();
  EXPECT_EQ(themeManager.previewMode.get(), std::nullopt);
  EXPECT_EQ(themeManager.effectiveMode(), Mode::system);
  EXPECT_EQ(themeManager.appearanceRevision.get(), revision + 1);  // every window re-applies the committed look
  EXPECT_TRUE(store.values.empty());

  // Without a preview, closing rebuilds no window.
  model.windowWillClose();
  EXPECT_EQ(themeManager.appearanceRevision.get(), revision + 1);
}

TEST_F(SettingsViewModelTest, SaveStoresReportsAndNotifiesWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(SettingsViewModel&)> edit;
    std::optional<std::string> changedFields;
    std::optional<LauncherStartURLPreferencesSavePayload> payload;
    nlohmann::json stored;
  };
  // Payloads hold the previous and new effective start URLs. They are sent when the URL or the
  // blank-page choice changed, even if the effective URL stays the same ("blank page alone"). The
  // "everything" case expects about:blank stored as DefaultStartURL once the blank page is on.
  const std::vector<Case> cases{
      {"nothing changed", [](auto&) {}, std::nullopt, std::nullopt,
       {{"AppearanceMode", "system"}, {"OpenBlankPage", false}, {"DefaultStartURL", "about:blank"},
        {"ConfirmBeforeQuit", true}}},
      {"quit only", [](auto& m) { m.draftConfirmBeforeQuit.set(false); }, "confirm_before_quit", std::nullopt,
       {{"AppearanceMode", "system"}, {"OpenBlankPage", false}, {"DefaultStartURL", "about:blank"},
        {"ConfirmBeforeQuit", false}}},
      {"URL with a trailing blank", [](auto& m) { m.draftDefaultURL.set("https://example.com "); }, "default_url",
       LauncherStartURLPreferencesSavePayload{"https://example.com", "about:blank"},
       {{"AppearanceMode", "system"}, {"OpenBlankPage", false}, {"DefaultStartURL", "https://example.com"},
        {"ConfirmBeforeQuit", true}}},
      {"blank page alone", [](auto& m) { m.draftOpenBlankPage.set(true); }, "open_blank_page",
       LauncherStartURLPreferencesSavePayload{"about:blank", "about:blank"},
       {{"AppearanceMode", "system"}, {"OpenBlankPage", true}, {"DefaultStartURL", "about:blank"},
        {"ConfirmBeforeQuit", true}}},
      {"everything", [](auto& m) {
         m.draftMode.set(Mode::dark);
         m.draftDefaultURL.set("https://x.example");
         m.draftOpenBlankPage.set(true);
         m.draftConfirmBeforeQuit.set(false);
       }, "appearance,default_url,open_blank_page,confirm_before_quit",
       LauncherStartURLPreferencesSavePayload{"about:blank", "https://start.example"},
       {{"AppearanceMode", "dark"}, {"OpenBlankPage", true}, {"DefaultStartURL", "about:blank"},
        {"ConfirmBeforeQuit", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.values = nlohmann::json::object();
    // Seeds a committed start URL, so "everything" has an earlier effective URL that differs from
    // the new one: the payload goes from start.example to about:blank.
    if (std::string(c.name) == "everything") store.values["DefaultStartURL"] = "https://start.example";
    payloads.clear();
    analytics.events.clear();
    SettingsViewModel model(themeManager, store);
    c.edit(model);
    model.saveSettings();

    EXPECT_FALSE(model.hasChanges());
    EXPECT_EQ(store.values, c.stored);
    if (c.changedFields) {
      ASSERT_EQ(analytics.events.size(), 1u);
      EXPECT_EQ(analytics.events[0].name, "settings_saved");
      EXPECT_EQ(analytics.events[0].parameters, (nlohmann::ordered_json{{"changed_fields", *c.changedFields}}));
    } else {
      EXPECT_TRUE(analytics.events.empty());
    }
    ASSERT_EQ(payloads.size(), c.payload ? 1u : 0u);
    if (c.payload) {
      EXPECT_EQ(payloads[0], *c.payload);
    }
    // "everything" commits dark on the shared theme manager. Putting it back to system keeps later
    // models reading the default mode.
    themeManager.commitMode(Mode::system);
  }
}

// Checks both the key order of the writes and that the start-page notification sees all four
// writes done and no analytics event yet.
TEST_F(SettingsViewModelTest, SaveWritesInItsFixedOrderBeforeNotifyingAndReporting) {
  // Records every write, and what had been written and reported when the start-page notification arrived.
  class RecordingStore final : public core::KeyValueStoring {
   public:
    std::optional<core::PreferenceValue> value(const std::string& key) const override { return inner.value(key); }
    // Only writes are recorded; reads and removals pass straight through.
    void setValue(std::optional<core::PreferenceValue> value, const std::string& key) override {
      writes.push_back(key);
      inner.setValue(std::move(value), key);
    }
    void removeValue(const std::string& key) override { inner.removeValue(key); }
    testing::MemoryKeyValueStore inner;
    std::vector<std::string> writes;
  } recording;
  design::ThemeManager manager{std::make_shared<design::TamberlyneLightTheme>(),
                               std::make_shared<design::TamberlyneDarkTheme>(), recording};
  std::vector<std::string> writtenAtNotification;
  // The sentinel 99 makes the check at the end fail if the notification never arrives.
  std::size_t eventsAtNotification = 99;
  auto receiver = LauncherStartURLPreferences::didSave().connect([&](const auto&) {
    writtenAtNotification = recording.writes;
    eventsAtNotification = analytics.events.size();
  });

  SettingsViewModel model(manager, recording);
  model.draftMode.set(Mode::dark);
  model.draftDefaultURL.set("https://start.example");
  model.draftConfirmBeforeQuit.set(false);
  model.saveSettings();
  receiver.disconnect();

  const std::vector<std::string> order{"AppearanceMode", "OpenBlankPage", "DefaultStartURL", "ConfirmBeforeQuit"};
  EXPECT_EQ(recording.writes, order);
  EXPECT_EQ(writtenAtNotification, order);
  EXPECT_EQ(eventsAtNotification, 0u);  // the analytics event comes last
  EXPECT_EQ(analytics.names(), std::vector<std::string>{"settings_saved"});
}

// Connects a live LauncherViewModel to the save signal, as the program does, to check which
// addresses a save may replace.
TEST_F(SettingsViewModelTest, SavedStartPageReachesAnOpenLauncher) {
  auto configuration = launcher::AppConfiguration::production();
  fakes::FakeTemplates templates;
  fakes::FakePremiumProxies premium;
  fakes::FakeRemoteConfig remote;
  LauncherViewModel launcher("", configuration,
                             std::make_unique<proxy::VPNProvider>(configuration.vpnConfigurations, templates), premium,
                             remote);
  // An address equal to the previous effective URL counts as untouched, so the first save moves it
  // to the new start page.
  launcher.setLauncherAddress("about:blank");
  auto receiver = LauncherStartURLPreferences::didSave().connect(
      [&](const LauncherStartURLPreferencesSavePayload& payload) {
        launcher.applyDefaultAddressChange(payload.newEffectiveURL, payload.previousEffectiveURL);
      });

  SettingsViewModel model(themeManager, store);
  model.draftDefaultURL.set("https://start.example");
  model.saveSettings();
  EXPECT_EQ(launcher.settings.get().address, "https://start.example");

  launcher.setLauncherAddress("https://mine.example");
  // A new model reads start.example from the store as committed. Turning on the blank page then
  // changes the effective URL to about:blank, but the address the user typed is kept.
  SettingsViewModel again(themeManager, store);
  again.draftOpenBlankPage.set(true);
  again.saveSettings();
  EXPECT_EQ(launcher.settings.get().address, "https://mine.example");
  receiver.disconnect();
}

}  // namespace
}  // namespace tamberlyne::launcher
