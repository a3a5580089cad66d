/*
 * Reads and writes the start-page choice through the key-value store and trims every address, so a
 * blank address never survives. Reads fall back to the blank page, saves store the blank page in
 * place of a blank address, and effectiveStartURL picks the blank page, then the address, then the
 * fallback. Every read goes to the store, so the next call sees a save.
 */
#include "launcher/LauncherStartURLPreferences.h"

#include "core/Text.h"

namespace tamberlyne::launcher {

std::string LauncherStartURLPreferences::defaultStartURL() const {
  auto value = store_.value(kDefaultStartURLKey);
  // A missing key and a value of another type, such as a stored Bool, both give the blank page.
  if (!value || !value->is_string()) return kBlankPage;
  auto trimmed = core::trimWhitespaceAndNewlines(value->get<std::string>());
  return trimmed.empty() ? kBlankPage : trimmed;
}

bool LauncherStartURLPreferences::openBlankPage() const {
  auto value = store_.value(kOpenBlankPageKey);
  return value && value->is_boolean() && value->get<bool>();
}

void LauncherStartURLPreferences::saveStartURLPreferences(bool openBlankPage, const std::string& defaultURL) {
  store_.setValue(core::PreferenceValue(openBlankPage), kOpenBlankPageKey);
  auto trimmed = core::trimWhitespaceAndNewlines(defaultURL);
  store_.setValue(core::PreferenceValue(trimmed.empty() ? std::string(kBlankPage) : trimmed), kDefaultStartURLKey);
}

std::string LauncherStartURLPreferences::effectiveStartURL(bool openBlankPage, const std::string& defaultURL,
                                                           const std::string& fallback) {
  if (openBlankPage) return kBlankPage;
  // Example: openBlankPage false, address "  " and fallback " x.com " give "x.com".
  if (auto url = core::trimWhitespaceAndNewlines(defaultURL); !url.empty()) return url;
  if (auto url = core::trimWhitespaceAndNewlines(fallback); !url.empty()) return url;
  return kBlankPage;
}

sigc::signal<void(const LauncherStartURLPreferencesSavePayload&)>& LauncherStartURLPreferences::didSave() {
  static sigc::signal<void(const LauncherStartURLPreferencesSavePayload&)> signal;
  return signal;
}

}  // namespace tamberlyne::launcher
