#pragma once
#include <sigc++/sigc++.h>

#include <string>

#include "core/KeyValueStoring.h"

namespace tamberlyne::launcher {

// What a settings save tells an open launcher about the start page.
struct LauncherStartURLPreferencesSavePayload {
  std::string newEffectiveURL;
  std::string previousEffectiveURL;
  bool operator==(const LauncherStartURLPreferencesSavePayload&) const = default;
};

// The start-page choice in the preferences: "DefaultStartURL" (always stored trimmed, never empty) and
// "OpenBlankPage". Reads the store on every call.
class LauncherStartURLPreferences {
 public:
  static constexpr const char* kDefaultStartURLKey = "DefaultStartURL";
  static constexpr const char* kOpenBlankPageKey = "OpenBlankPage";
  static constexpr const char* kBlankPage = "about:blank";

  explicit LauncherStartURLPreferences(core::KeyValueStoring& store) : store_(store) {}

  // The stored text trimmed; "about:blank" when absent, not text, or blank.
  std::string defaultStartURL() const;
  // The stored Bool; false when absent or not a Bool.
  bool openBlankPage() const;
  // Writes both keys, changed or not; a blank address is stored as "about:blank".
  void saveStartURLPreferences(bool openBlankPage, const std::string& defaultURL);

  // The blank page when chosen, else the first non-blank of the address and the fallback (trimmed), else the blank
  // page.
  static std::string effectiveStartURL(bool openBlankPage, const std::string& defaultURL, const std::string& fallback);

  // "launcherStartURLPreferencesDidSave": emitted on the main loop after a save that changed the start page.
  static sigc::signal<void(const LauncherStartURLPreferencesSavePayload&)>& didSave();

 private:
  core::KeyValueStoring& store_;
};

}  // namespace tamberlyne::launcher
