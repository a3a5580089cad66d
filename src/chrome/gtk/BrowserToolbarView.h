#pragma once
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chrome/BrowserToolbarAction.h"

namespace tamberlyne::chrome::gtk {

// One button of a toolbar group.
struct ToolbarButtonDescriptor {
  BrowserToolbarAction action;
  std::string tooltip;
  bool operator==(const ToolbarButtonDescriptor&) const = default;
};

// A group of icon buttons, one per action (an action listed twice shows once, at its first place). The tooltip is
// each button's help text and accessible name. The duplicate button opens the duplicate-tabs popover below itself
// instead of reporting its action; confirming reports the count (and closes the popover), a dismissal nothing.
class BrowserToolbarView : public Gtk::Box {
 public:
  using OnAction = std::function<void(BrowserToolbarAction)>;
  using OnDuplicateTabs = std::function<void(std::int64_t)>;

  BrowserToolbarView(std::vector<ToolbarButtonDescriptor> buttons, OnAction onAction,
                     OnDuplicateTabs onDuplicateTabs, std::vector<std::int64_t> duplicateCounts);

  // Replaces the buttons (the navigation group swaps reload and stop).
  void setButtons(std::vector<ToolbarButtonDescriptor> buttons);
  const std::vector<ToolbarButtonDescriptor>& buttons() const { return buttons_; }
  // The button of an action, when shown (a Gtk::Button, or a Gtk::MenuButton for the duplicate button).
  Gtk::Widget* button(BrowserToolbarAction action) const;
  Gtk::Popover* duplicatePopover() const { return duplicatePopover_; }
  bool showingDuplicatePopover() const;

  void handleToolbarButton(BrowserToolbarAction action);
  void confirmDuplicateTabs(std::int64_t count);

 private:
  Gtk::Widget* makeButton(const ToolbarButtonDescriptor& descriptor);

  std::vector<ToolbarButtonDescriptor> buttons_;
  OnAction onAction_;
  OnDuplicateTabs onDuplicateTabs_;
  std::vector<std::int64_t> duplicateCounts_;
  std::vector<std::pair<BrowserToolbarAction, Gtk::Widget*>> shown_;  // managed children
  Gtk::MenuButton* duplicateButton_ = nullptr;
  Gtk::Popover* duplicatePopover_ = nullptr;
};

}  // namespace tamberlyne::chrome::gtk
