/*
 * Keeps each setting as a committed value and a draft. The constructor loads both from the theme
 * manager and the store, edits change only drafts, cancelChanges copies the committed values back,
 * and saveSettings writes every draft to the store and the theme manager before updating the
 * committed values. The appearance draft shows through the theme manager's preview until it is
 * saved or cancelled, or the window closes. A save that touches the start page emits the shared
 * didSave signal with the old and new effective URLs.
 */
#include "launcher/SettingsViewModel.h"

#include <vector>

#include "core/AnalyticsManager.h"
#include "core/Logger.h"
#include "core/QuitConfirmation.h"
#include "core/Text.h"

namespace tamberlyne::launcher {
namespace {

constexpr const char* kConfirmBeforeQuitKey = "ConfirmBeforeQuit";

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

SettingsViewModel::SettingsViewModel(design::ThemeManager& themeManager, core::KeyValueStoring& store)
    : themeManager_(themeManager), store_(store), urlPreferences_(store) {
  // Each draft starts equal to its committed value, so hasChanges is false until the user edits.
  committedMode.set(themeManager_.mode.get());
  draftMode.set(themeManager_.mode.get());
  committedDefaultURL.set(urlPreferences_.defaultStartURL());
  draftDefaultURL.set(committedDefaultURL.get());
  committedOpenBlankPage.set(urlPreferences_.openBlankPage());
  draftOpenBlankPage.set(committedOpenBlankPage.get());
  committedConfirmBeforeQuit.set(core::QuitConfirmationPreferences{store_}.confirmBeforeQuit());
  draftConfirmBeforeQuit.set(committedConfirmBeforeQuit.get());
}

bool SettingsViewModel::hasChanges() const {
  return draftMode.get() != committedMode.get() || draftDefaultURL.get() != committedDefaultURL.get() ||
         draftOpenBlankPage.get() != committedOpenBlankPage.get() ||
         draftConfirmBeforeQuit.get() != committedConfirmBeforeQuit.get();
}

// Saving needs either the blank-page choice or a non-blank address. A blank address with the
// switch off is refused.
bool SettingsViewModel::canSave() const { return draftOpenBlankPage.get() || !core::isBlank(draftDefaultURL.get()); }

void SettingsViewModel::previewDraftMode(Mode mode) {
  // Picking the committed mode again ends the preview instead of previewing the mode already in
  // force.
  if (mode == committedMode.get()) {
    themeManager_.cancelPreview();
  } else {
    themeManager_.previewMode.set(mode);
  }
}

void SettingsViewModel::cancelChanges() {
  draftMode.set(committedMode.get());
  draftDefaultURL.set(committedDefaultURL.get());
  draftOpenBlankPage.set(committedOpenBlankPage.get());
  draftConfirmBeforeQuit.set(committedConfirmBeforeQuit.get());
  themeManager_.cancelPreview();
}

void SettingsViewModel::windowWillClose() {
  // Ends only a running preview and leaves the drafts as they are.
  if (themeManager_.previewMode.get()) themeManager_.cancelPreview();
}

void SettingsViewModel::saveSettings() {
  std::vector<std::string> changedFields;
  // Changes are detected before anything is committed, because afterwards each draft equals its
  // committed value.
  if (draftMode.get() != committedMode.get()) changedFields.emplace_back("appearance");
  if (draftDefaultURL.get() != committedDefaultURL.get()) changedFields.emplace_back("default_url");
  if (draftOpenBlankPage.get() != committedOpenBlankPage.get()) changedFields.emplace_back("open_blank_page");
  if (draftConfirmBeforeQuit.get() != committedConfirmBeforeQuit.get()) {
    changedFields.emplace_back("confirm_before_quit");
  }
  const bool notify = draftDefaultURL.get() != committedDefaultURL.get() ||
                      draftOpenBlankPage.get() != committedOpenBlankPage.get();
  // An empty fallback makes a blank address resolve to the blank page on both sides.
  const auto previousEffective =
      LauncherStartURLPreferences::effectiveStartURL(committedOpenBlankPage.get(), committedDefaultURL.get(), "");
  // With the blank page chosen, the store gets the blank page as the address, while the committed
  // value keeps the typed draft.
  const std::string url = draftOpenBlankPage.get() ? LauncherStartURLPreferences::kBlankPage : draftDefaultURL.get();
  const auto newEffective = LauncherStartURLPreferences::effectiveStartURL(draftOpenBlankPage.get(), url, "");

  themeManager_.commitMode(draftMode.get());
  committedMode.set(draftMode.get());
  urlPreferences_.saveStartURLPreferences(draftOpenBlankPage.get(), url);
  committedDefaultURL.set(draftDefaultURL.get());
  committedOpenBlankPage.set(draftOpenBlankPage.get());
  // Stored directly under its key, unlike the start page, which goes through the preferences
  // helper.
  store_.setValue(core::PreferenceValue(draftConfirmBeforeQuit.get()), kConfirmBeforeQuitKey);
  committedConfirmBeforeQuit.set(draftConfirmBeforeQuit.get());

  // notify compares drafts rather than effective URLs, so new and previous can be equal. Example:
  // with the blank page on both times, changing the address sends "about:blank" twice.
  if (notify) LauncherStartURLPreferences::didSave().emit({newEffective, previousEffective});

  TB_LOG_INFO("Settings saved — appearance: " + std::string(design::toString(draftMode.get())) +
              ", openBlank: " + boolText(draftOpenBlankPage.get()) + ", defaultURL: " + draftDefaultURL.get() +
              ", confirmBeforeQuit: " + boolText(draftConfirmBeforeQuit.get()));
  // Every save is logged, but analytics hears only of saves that changed at least one field.
  if (!changedFields.empty()) core::AnalyticsManager::logEvent(core::AnalyticsEvent::settingsSaved(changedFields));
}

}  // namespace tamberlyne::launcher
