/*
 * Builds the toolbar row from a menu builder and keeps it in step with the window state's selected
 * tab. The constructor creates the leading group, address bar, connection badge, trailing group
 * and More menu. It then observes the selection, the tab list and the focus token. syncSelection
 * finds the selected tab, hands it to the address bar and hides the bar when there is none.
 * syncLeading redraws the leading buttons whenever that tab's loading state changes. Toolbar
 * actions, More rows and duplicate counts are passed straight to the caller's callbacks.
 */
#include "chrome/gtk/BrowserChromeView.h"

#include "chrome/ToolbarPresentation.h"

namespace tamberlyne::chrome::gtk {
namespace {

// Pairs each action with its default tooltip, keeping the actions' order.
std::vector<ToolbarButtonDescriptor> withDefaultTooltips(const std::vector<BrowserToolbarAction>& actions) {
  std::vector<ToolbarButtonDescriptor> buttons;
  for (auto action : actions) buttons.push_back({action, std::string(defaultTooltip(action))});
  return buttons;
}

}  // namespace

BrowserChromeView::BrowserChromeView(const std::shared_ptr<browser::BrowserWindowState>& state,
                                     BrowserMenuBuilder menu, Callbacks callbacks,
                                     std::vector<std::int64_t> duplicateCounts)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), state_(state), menu_(std::move(menu)),
      callbacks_(std::move(callbacks)) {
  add_css_class("tb-toolbar-row");
  set_vexpand(false);
  set_margin_top(10);
  set_margin_bottom(9);
  set_margin_start(14);
  set_margin_end(14);

  // Only the trailing group gets the duplicate callback and counts; the leading group gets a null
  // callback and an empty list.
  leading_ = Gtk::make_managed<BrowserToolbarView>(withDefaultTooltips(menu_.leading), callbacks_.onToolbarAction,
                                                   nullptr, std::vector<std::int64_t>{});
  addressBar_ = Gtk::make_managed<BrowserAddressBarView>();
  badge_ = Gtk::make_managed<BrowserConnectionBadgeView>(state->proxyType());
  std::vector<ToolbarButtonDescriptor> trailingButtons;
  // Trailing buttons keep the tooltips from the menu entries rather than the defaults.
  for (const auto& entry : menu_.trailingEntries) trailingButtons.push_back({entry.action, entry.tooltip});
  trailing_ = Gtk::make_managed<BrowserToolbarView>(std::move(trailingButtons), callbacks_.onToolbarAction,
                                                    callbacks_.onDuplicateTabs, std::move(duplicateCounts));
  more_ = Gtk::make_managed<BrowserMoreMenuView>(menu_.moreMenuEntries, callbacks_.onMoreMenuSelect);
  auto* trailingBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  trailingBox->set_valign(Gtk::Align::CENTER);
  trailingBox->append(*trailing_);
  trailingBox->append(*more_);

  append(*leading_);
  append(*addressBar_);
  append(*badge_);
  append(*trailingBox);

  selectionConnection_ =
      state->selectedTabID.observe([this](const std::optional<core::Uuid>&) { syncSelection(); });
  tabsConnection_ = state->tabs.observe([this](const browser::BrowserWindowState::Tabs&) { syncSelection(); });
  focusConnection_ = state->focusAddressBarToken.observe(
      [this](const std::optional<core::Uuid>& token) { addressBar_->setFocusToken(token); });
  // The current token is passed directly. Because setFocusToken treats the first token as a
  // baseline, building the row does not take focus.
  addressBar_->setFocusToken(state->focusAddressBarToken.get());
  syncSelection();
}

void BrowserChromeView::syncSelection() {
  auto state = state_.lock();
  if (!state) return;
  std::shared_ptr<browser::TabModel> selected;
  // A linear scan of the tabs. If no tab matches the selected ID, or none is selected, the result
  // stays null and the address bar hides.
  for (const auto& tab : state->tabs.get())
    if (state->selectedTabID.get() == tab->id()) selected = tab;
  addressBar_->setTab(selected);
  addressBar_->set_visible(selected != nullptr);
  // Without a selected tab nothing stretches and the row sits in the middle.
  set_halign(selected ? Gtk::Align::FILL : Gtk::Align::CENTER);
  // Reassigning replaces the previous tab's loading subscription. Without a tab it holds an empty
  // connection.
  loadingConnection_ = selected ? selected->isLoading.observe([this](bool) { syncLeading(); })
                                : core::ScopedConnection();
  syncLeading();
}

void BrowserChromeView::syncLeading() {
  auto state = state_.lock();
  // The selected tab is read again through the state here, rather than through syncSelection's
  // result.
  browser::TabModel* tab = state ? state->selectedTab() : nullptr;
  // Without a tab the group shows the plain actions, without swapping reload for stop.
  leading_->setButtons(withDefaultTooltips(tab ? displayedLeadingActions(menu_.leading, tab->isLoading.get())
                                               : menu_.leading));
}

}  // namespace tamberlyne::chrome::gtk
