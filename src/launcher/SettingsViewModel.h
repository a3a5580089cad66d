#pragma once
#include <string>

#include "core/KeyValueStoring.h"
#include "core/Published.h"
#include "design/ThemeManager.h"
#include "launcher/LauncherStartURLPreferences.h"

namespace tamberlyne::launcher {

// What the settings window edits, held twice: the committed value (in force and stored) and the draft (shown and
// edited). Nothing is stored until "Save"; an appearance draft is only previewed. Main loop only.
class SettingsViewModel {
 public:
  using Mode = design::ThemeManager::Mode;

  SettingsViewModel(design::ThemeManager& themeManager, core::KeyValueStoring& store);

  core::Published<Mode> committedMode;
  core::Published<Mode> draftMode;
  core::Published<std::string> committedDefaultURL;
  core::Published<std::string> draftDefaultURL;
  core::Published<bool> committedOpenBlankPage;
  core::Published<bool> draftOpenBlankPage;
  core::Published<bool> committedConfirmBeforeQuit;
  core::Published<bool> draftConfirmBeforeQuit;

  bool hasChanges() const;
  bool canSave() const;

  // Shows `mode` on the theme manager without committing; the committed mode ends the preview instead.
  void previewDraftMode(Mode mode);
  void cancelChanges();
  // The window closes with its drafts unsaved: a previewed appearance ends, so no window keeps a look never saved.
  void windowWillClose();
  // Commits and stores every draft, tells an open launcher when the start page changed, logs and reports.
  void saveSettings();

 private:
  design::ThemeManager& themeManager_;
  core::KeyValueStoring& store_;
  LauncherStartURLPreferences urlPreferences_;
};

}  // namespace tamberlyne::launcher
