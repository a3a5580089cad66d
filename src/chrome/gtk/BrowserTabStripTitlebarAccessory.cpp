#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome::gtk {
namespace {

// How far a header bar keeps its window buttons from the window's edge: its own padding.
constexpr int kWindowButtonsInset = 6;

// The window buttons the decoration layout puts at one side of the title bar. They keep the distance from the
// window's edge that a header bar gives its own; a side without buttons keeps none, so the strip starts at the edge
// itself.
Gtk::WindowControls& windowButtons(Gtk::PackType side) {
  auto* controls = Gtk::make_managed<Gtk::WindowControls>(side);
  auto keepFromEdge = [controls, side] {
    const int margin = controls->get_empty() ? 0 : kWindowButtonsInset;
    if (side == Gtk::PackType::START) {
      controls->set_margin_start(margin);
    } else {
      controls->set_margin_end(margin);
    }
  };
  controls->property_empty().signal_changed().connect(keepFromEdge);
  keepFromEdge();
  return *controls;
}

}  // namespace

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

void BrowserTabStripTitlebarAccessory::addTo(Gtk::HeaderBar& headerBar) {
  headerBar.set_show_title_buttons(false);
  headerBar.add_css_class("tb-titlebar-spanned");
  prepend(windowButtons(Gtk::PackType::START));
  append(windowButtons(Gtk::PackType::END));
  headerBar.set_title_widget(*this);
}

void BrowserTabStripTitlebarAccessory::build() {
  auto state = state_.lock();
  BrowserTabsStripView* previous = strip_;
  strip_ = nullptr;
  identity_ = themeManager_.appearanceIdentity();
  if (state) {
    strip_ = Gtk::make_managed<BrowserTabsStripView>(state, [this]() -> const design::AppTheme& {
      return themeManager_.theme();
    });
    strip_->set_margin_top(6);
    strip_->set_margin_bottom(6);
    strip_->set_valign(Gtk::Align::CENTER);
    // In the old strip's place, between the window buttons.
    if (previous) {
      insert_child_after(*strip_, *previous);
    } else {
      append(*strip_);
    }
  }
  if (previous) remove(*previous);
}

}  // namespace tamberlyne::chrome::gtk
