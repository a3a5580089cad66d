/*
 * Implements the appearance manager: the constructor reads the stored mode and funnels changes of
 * the three published values and of the host's desktop scheme into the one appearanceChanged
 * signal. commitMode and cancelPreview follow one order: set the committed state, clear the
 * preview quietly, apply through the host, then raise the revision so branded roots rebuild.
 * Scheme and palette queries resolve the preview over the committed mode, and system through the
 * host.
 */
#include "design/ThemeManager.h"

#include "core/Logger.h"

namespace tamberlyne::design {

namespace {
// A missing, non-string or unrecognised stored value falls back to system rather than failing.
ThemeManager::Mode storedMode(const core::KeyValueStoring& store) {
  const auto value = store.value(ThemeManager::kAppearanceModeKey);
  if (!value || !value->is_string()) return ThemeManager::Mode::system;
  return appearanceModeFromString(value->get<std::string>()).value_or(ThemeManager::Mode::system);
}
}  // namespace

ThemeManager::ThemeManager(std::shared_ptr<const AppTheme> lightTheme, std::shared_ptr<const AppTheme> darkTheme,
                           core::KeyValueStoring& store, AppearanceHost* host)
    : mode(storedMode(store)),
      previewMode(std::nullopt),
      appearanceRevision(0),
      lightTheme_(std::move(lightTheme)),
      darkTheme_(std::move(darkTheme)),
      store_(store) {
  const auto notify = [this](const auto&) { appearanceChanged_.emit(); };
  modeConnection_ = mode.observe(notify);
  previewConnection_ = previewMode.observe([this](const std::optional<Mode>& preview) {
    // Windows first, then the host, in the order of a commit: a page restyled for a new colour scheme takes the
    // canvas its window has by then. A commit or a cancellation applies the committed mode next: ending the preview
    // on the host before that would show the mode before for a moment.
    appearanceChanged_.emit();
    if (host_ && !returning_) host_->previewAppearance(preview);
  });
  revisionConnection_ = appearanceRevision.observe(notify);
  // Goes through setAppearanceHost so the host's scheme-change signal is connected the same way as
  // for a host set later.
  setAppearanceHost(host);
  TB_LOG_DEBUG("ThemeManager initialized - Mode: " + std::string(toString(mode.get())));
}

void ThemeManager::setAppearanceHost(AppearanceHost* host) {
  // The old host's connection is dropped first, so a replaced host no longer triggers emissions; a
  // null host leaves no connection.
  hostConnection_.disconnect();
  host_ = host;
  if (host_) hostConnection_ = host_->systemColorSchemeChanged().connect([this] { appearanceChanged_.emit(); });
}

void ThemeManager::clearPreviewBeforeApply() {
  // returning_ is true only across this set, so the preview observer still emits appearanceChanged
  // but skips host_->previewAppearance.
  returning_ = true;
  previewMode.set(std::nullopt);
  returning_ = false;
}

void ThemeManager::cancelPreview() {
  clearPreviewBeforeApply();
  applyAppearanceToAllWindows(mode.get());
  appearanceRevision.set(appearanceRevision.get() + 1);
}

void ThemeManager::commitMode(Mode m) {
  mode.set(m);
  clearPreviewBeforeApply();
  store_.setValue(core::PreferenceValue(std::string(toString(m))), kAppearanceModeKey);
  applyAppearanceToAllWindows(m);
  appearanceRevision.set(appearanceRevision.get() + 1);
  TB_LOG_INFO("Theme mode committed: " + std::string(toString(m)));
}

ColorScheme ThemeManager::resolvedColorScheme() const {
  switch (effectiveMode()) {
    case Mode::light: return ColorScheme::light;
    case Mode::dark: return ColorScheme::dark;
    case Mode::system: break;
  }
  return systemColorScheme();
}

ColorScheme ThemeManager::systemColorScheme() const {
  return host_ ? host_->systemColorScheme() : ColorScheme::light;
}

std::string ThemeManager::appearanceIdentity() const {
  return std::string(toString(mode.get())) + "-" + std::to_string(appearanceRevision.get());
}

const AppTheme& ThemeManager::theme() const {
  // Example: mode system with no host resolves to light, so the light palette is returned.
  return resolvedColorScheme() == ColorScheme::dark ? *darkTheme_ : *lightTheme_;
}

void ThemeManager::applyAppearanceToAllWindows(Mode m) {
  if (host_) host_->applyAppearanceToAllWindows(m);
}

}  // namespace tamberlyne::design
