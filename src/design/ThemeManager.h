#pragma once
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/KeyValueStoring.h"
#include "core/Published.h"
#include "core/ScopedConnection.h"
#include "design/AppTheme.h"
#include "design/AppearanceHost.h"
#include "design/AppearanceMode.h"
#include "design/ColorScheme.h"

namespace tamberlyne::design {

// The one appearance manager: the committed mode (kept under "AppearanceMode"), an unsaved preview shown by the
// settings window, and the revision that tells branded windows to rebuild their content. Main thread only.
// Owned by the application object; window roots observe it.
class ThemeManager {
 public:
  using Mode = AppearanceMode;
  static constexpr const char* kAppearanceModeKey = "AppearanceMode";

  // Reads the stored mode; anything but exactly "system", "light" or "dark" reads as system. Touches no window.
  // `host` may be null (no application yet) and be set later.
  ThemeManager(std::shared_ptr<const AppTheme> lightTheme, std::shared_ptr<const AppTheme> darkTheme,
               core::KeyValueStoring& store, AppearanceHost* host = nullptr);
  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;

  core::Published<Mode> mode;                        // committed, as stored
  // Set freely by the settings model; changes nothing else of the manager. The host shows it where windows cannot
  // (see AppearanceHost::previewAppearance).
  core::Published<std::optional<Mode>> previewMode;
  core::Published<std::int64_t> appearanceRevision;  // counts commits and cancellations

  void setAppearanceHost(AppearanceHost* host);

  // Ends any preview, re-applies the committed mode to every window and raises the revision (even without a preview).
  void cancelPreview();
  // Commits `m`: stores it, applies it to every window and raises the revision, also when `m` is already in force.
  void commitMode(Mode m);

  Mode effectiveMode() const { return previewMode.get().value_or(mode.get()); }
  // Light or dark for the effective mode; `system` asks the desktop (light without a host).
  ColorScheme resolvedColorScheme() const;
  ColorScheme systemColorScheme() const;
  // "<committed mode>-<revision>", e.g. "dark-3": branded content is rebuilt whenever it changes; a preview never
  // changes it.
  std::string appearanceIdentity() const;

  // The palette a window root installs: dark when the resolved scheme is dark, else light.
  const AppTheme& theme() const;
  const AppTheme& lightTheme() const { return *lightTheme_; }
  const AppTheme& darkTheme() const { return *darkTheme_; }

  // Sets `m` on every window through the host; nothing without one. Start-up calls it once with `mode` before the
  // first window opens.
  void applyAppearanceToAllWindows(Mode m);

  // Emitted after anything that can change what a window shows: mode, preview, revision or the desktop's scheme.
  sigc::signal<void()>& appearanceChanged() { return appearanceChanged_; }

 private:
  // Clears `previewMode` without ending the preview on the host: the apply that follows does, with no turn back to
  // the mode before on the way.
  void clearPreviewBeforeApply();

  std::shared_ptr<const AppTheme> lightTheme_;
  std::shared_ptr<const AppTheme> darkTheme_;
  core::KeyValueStoring& store_;
  AppearanceHost* host_ = nullptr;
  core::ScopedConnection modeConnection_;
  core::ScopedConnection previewConnection_;
  core::ScopedConnection revisionConnection_;
  core::ScopedConnection hostConnection_;
  bool returning_ = false;  // in a commit or a cancellation, whose apply ends the preview on the host
  sigc::signal<void()> appearanceChanged_;
};

}  // namespace tamberlyne::design
