/*
 * Implements the branded root: on realize and on every appearance change it tags its window with
 * the branded class and the resolved scheme class, and it rebuilds content through the factory
 * when the appearance identity differs from the one recorded at the last build, on a single idle
 * callback.
 */
#include "design/gtk/BrandThemedRoot.h"

#include "design/StyleSheet.h"

namespace tamberlyne::design::gtk {

BrandThemedRoot::BrandThemedRoot(ThemeManager& themeManager, ContentFactory factory)
    : Gtk::Box(Gtk::Orientation::VERTICAL), themeManager_(themeManager), factory_(std::move(factory)),
      binding_(*this, themeManager) {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("tb-themed-root");
  build();
  // Before realize get_root gives no window, so theming waits until the root sits in one.
  signal_realize().connect([this] { themeWindow(); });
  appearanceConnection_ = themeManager_.appearanceChanged().connect([this] { onAppearanceChanged(); });
}

BrandThemedRoot::~BrandThemedRoot() = default;

void BrandThemedRoot::build() {
  if (content_) remove(*content_);
  content_ = factory_ ? factory_() : nullptr;
  if (content_) {
    content_->set_vexpand(true);
    append(*content_);
  }
  contentIdentity_ = themeManager_.appearanceIdentity();
}

void BrandThemedRoot::themeWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  window->add_css_class(Glib::ustring(StyleSheet::kBrandedClass.data(), StyleSheet::kBrandedClass.size()));
  ThemeClassBinding::setSchemeClass(*window, themeManager_.resolvedColorScheme());
}

void BrandThemedRoot::onAppearanceChanged() {
  themeWindow();
  // A preview alone leaves the identity unchanged, so only the window classes update; with a
  // rebuild already queued, the idle handler reads the newest identity when it runs.
  if (themeManager_.appearanceIdentity() == contentIdentity_ || rebuildPending_) return;
  rebuildPending_ = true;
  idleConnection_ = Glib::signal_idle().connect([this] {
    rebuildPending_ = false;
    if (themeManager_.appearanceIdentity() != contentIdentity_) build();
    return false;
  });
}

BrandThemedRoot& applyAppTheme(Gtk::Window& window, ThemeManager& themeManager,
                               BrandThemedRoot::ContentFactory factory) {
  auto* root = Gtk::make_managed<BrandThemedRoot>(themeManager, std::move(factory));
  window.set_child(*root);
  return *root;
}

}  // namespace tamberlyne::design::gtk
