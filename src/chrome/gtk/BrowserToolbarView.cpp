/*
 * Builds a horizontal group of icon buttons from descriptors and routes their clicks. A plain
 * button reports its action through onAction_. The duplicate-tabs action instead gets a menu
 * button whose popover content is built fresh each time it is shown. setButtons rebuilds every
 * child when the list changes and keeps shown_ as the ordered action-to-widget list that button()
 * searches; duplicateButton_ and duplicatePopover_ point into that set and are reset along with
 * it. Confirming a count closes the popover and posts the report to the main loop instead of
 * calling it directly.
 */
#include "chrome/gtk/BrowserToolbarView.h"

#include <algorithm>

#include "chrome/ToolbarPresentation.h"
#include "chrome/gtk/DuplicateTabsPopoverView.h"
#include "core/MainLoop.h"
#include "design/gtk/BrowserToolbarIconButtonStyle.h"

namespace tamberlyne::chrome::gtk {
namespace {

// The count the popover's picker has selected each time it opens.
constexpr std::int64_t kPreselectedDuplicateCount = 2;

}  // namespace

BrowserToolbarView::BrowserToolbarView(std::vector<ToolbarButtonDescriptor> buttons, OnAction onAction,
                                       OnDuplicateTabs onDuplicateTabs, std::vector<std::int64_t> duplicateCounts)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), onAction_(std::move(onAction)),
      onDuplicateTabs_(std::move(onDuplicateTabs)), duplicateCounts_(std::move(duplicateCounts)) {
  add_css_class("tb-toolbar-group");
  set_valign(Gtk::Align::CENTER);
  setButtons(std::move(buttons));
}

void BrowserToolbarView::setButtons(std::vector<ToolbarButtonDescriptor> buttons) {
  // An unchanged list keeps the current widgets, so swapping to an equal list does not rebuild or
  // lose popover state.
  if (buttons == buttons_ && !shown_.empty()) return;
  buttons_ = std::move(buttons);
  // The duplicate pointers are cleared next because their widgets leave the box here; a new list
  // without that action leaves them null.
  for (auto& [action, widget] : shown_) remove(*widget);
  shown_.clear();
  duplicateButton_ = nullptr;
  duplicatePopover_ = nullptr;
  for (const auto& descriptor : buttons_) {
    // A linear search over what is already shown, e.g. actions [back, reload, back] show back and
    // reload only.
    const bool alreadyShown = std::any_of(shown_.begin(), shown_.end(),
                                          [&](const auto& entry) { return entry.first == descriptor.action; });
    if (alreadyShown) continue;  // buttons are keyed by action: the first place wins
    Gtk::Widget* widget = makeButton(descriptor);
    append(*widget);
    shown_.emplace_back(descriptor.action, widget);
  }
}

Gtk::Widget* BrowserToolbarView::makeButton(const ToolbarButtonDescriptor& descriptor) {
  auto* tile = Gtk::make_managed<design::gtk::BrowserToolbarIconButtonStyle>(
      std::string(toolbarIcon(descriptor.action)), descriptor.tooltip);
  Gtk::Widget* button = nullptr;
  // The popover opens below its menu button; the duplicate action is never passed to onAction_
  // from here.
  if (descriptor.action == BrowserToolbarAction::duplicateToTabsMenu) {
    auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
    menuButton->set_child(*tile);
    auto* popover = Gtk::make_managed<Gtk::Popover>();
    popover->set_position(Gtk::PositionType::BOTTOM);
    popover->add_css_class("tb-popover-card");
    // The content is made at every opening, so the count starts at 2 each time.
    popover->signal_show().connect([this, popover] {
      popover->set_child(*Gtk::make_managed<DuplicateTabsPopoverView>(
          duplicateCounts_, kPreselectedDuplicateCount, [this](std::int64_t count) { confirmDuplicateTabs(count); }));
    });
    menuButton->set_popover(*popover);
    duplicateButton_ = menuButton;
    duplicatePopover_ = popover;
    button = menuButton;
  } else {
    auto* plain = Gtk::make_managed<Gtk::Button>();
    plain->set_child(*tile);
    // The action is captured by value so the handler does not depend on the descriptor outliving
    // this call.
    plain->signal_clicked().connect([this, action = descriptor.action] { handleToolbarButton(action); });
    button = plain;
  }
  button->add_css_class("tb-plain-button");
  button->set_hexpand(false);  // the tile's own expansion stays inside the button
  button->set_focus_on_click(false);
  button->set_tooltip_text(descriptor.tooltip);
  // The accessible name comes from the action, while the tooltip doubles as the accessible
  // description.
  const std::string name(accessibleTitle(descriptor.action));
  gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(),
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, descriptor.tooltip.c_str(), -1);
  return button;
}

Gtk::Widget* BrowserToolbarView::button(BrowserToolbarAction action) const {
  for (const auto& [shownAction, widget] : shown_)
    if (shownAction == action) return widget;
  return nullptr;
}

bool BrowserToolbarView::showingDuplicatePopover() const {
  return duplicatePopover_ && duplicatePopover_->get_visible();
}

// For the duplicate action a call toggles the popover; when no duplicate button is shown it does
// nothing.
void BrowserToolbarView::handleToolbarButton(BrowserToolbarAction action) {
  if (action == BrowserToolbarAction::duplicateToTabsMenu) {
    if (!duplicateButton_) return;
    if (showingDuplicatePopover()) {
      duplicateButton_->popdown();
    } else {
      duplicateButton_->popup();
    }
    return;
  }
  if (onAction_) onAction_(action);
}

void BrowserToolbarView::confirmDuplicateTabs(std::int64_t count) {
  // The callback is copied into the posted task, so the report runs even if this toolbar is
  // rebuilt before it fires.
  if (duplicateButton_) duplicateButton_->popdown();
  // Duplicating rebuilds the chrome this popover belongs to: report after the click's handler returns.
  if (onDuplicateTabs_) core::mainLoop().post([report = onDuplicateTabs_, count] { report(count); });
}

}  // namespace tamberlyne::chrome::gtk
