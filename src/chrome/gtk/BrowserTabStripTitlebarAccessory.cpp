#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome::gtk {

BrowserTabStripTitlebarAccessory::BrowserTabStripTitlebarAccessory(
    const std::shared_ptr<browser::BrowserWindowState>& state, design::ThemeManager& themeManager,
    browser::SessionManager& sessionManager, design::ColorScheme resolvedColorScheme)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), state_(state), themeManager_(themeManager),
      sessionManager_(sessionManager), resolvedColorScheme_(resolvedColorScheme) {
  add_css_class("tb-tab-strip-accessory");
  set_hexpand(true);
  set_size_request(-1, static_cast<int>(TabStripLayout::kAccessoryHeight));
  set_overflow(Gtk::Overflow::VISIBLE);
  build();
  appearanceConnection_ = themeManager_.appearanceChanged().connect([this] {
    if (themeManager_.appearanceIdentity() != identity_) {
      build();
    } else if (strip_) {
      strip_->redrawPills();
    }
  });
}

BrowserTabStripTitlebarAccessory::~BrowserTabStripTitlebarAccessory() = default;

void BrowserTabStripTitlebarAccessory::build() {
  auto state = state_.lock();
  if (strip_) remove(*strip_);
  strip_ = nullptr;
  identity_ = themeManager_.appearanceIdentity();
  if (!state) return;
  strip_ = Gtk::make_managed<BrowserTabsStripView>(state, [this]() -> const design::AppTheme& {
    return themeManager_.theme();
  });
  strip_->set_margin_top(6);
  strip_->set_margin_bottom(6);
  strip_->set_valign(Gtk::Align::CENTER);
  append(*strip_);
}

}  // namespace tamberlyne::chrome::gtk
