/*
 * The More button puts one flat row per entry inside a popover below it. Each row reports its item
 * through select, which closes the popover and posts the report to the main loop. The connection
 * badge is a fixed-height label whose text and colour come from connectionBadge for the window's
 * proxy type; it passes clicks through to what lies beneath.
 */
#include "chrome/gtk/BrowserMoreMenuView.h"

#include "chrome/ToolbarPresentation.h"
#include "core/MainLoop.h"
#include "design/AppTypography.h"
#include "design/StyleSheet.h"
#include "design/gtk/BrowserToolbarIconButtonStyle.h"

namespace tamberlyne::chrome::gtk {

BrowserMoreMenuView::BrowserMoreMenuView(std::vector<MoreMenuEntry> entries,
                                         std::function<void(BrowserMoreMenuItem)> onSelect)
    : entries_(std::move(entries)), onSelect_(std::move(onSelect)) {
  add_css_class("tb-plain-button");
  add_css_class("tb-more-menu");
  set_child(*Gtk::make_managed<design::gtk::BrowserToolbarIconButtonStyle>("square.grid.2x2", "More"));
  set_hexpand(false);  // the tile's own expansion stays inside the button
  set_tooltip_text("More");
  // Clicking the button does not take focus, so the address field keeps focus and its clear
  // button.
  set_focus_on_click(false);
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "More", -1);

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  list->add_css_class("tb-more-menu-list");
  for (const auto& entry : entries_) {
    auto* row = Gtk::make_managed<Gtk::Button>(entry.title);
    row->add_css_class("flat");
    row->set_tooltip_text(entry.tooltip);
    // A button built from a title holds a Label child. It is left-aligned so that rows line up;
    // the cast guards against any other child.
    if (auto* label = dynamic_cast<Gtk::Label*>(row->get_child())) label->set_xalign(0);
    gtk_accessible_update_property(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, entry.title.c_str(),
                                   GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, entry.tooltip.c_str(), -1);
    // The item is captured by value, so each row reports its own entry.
    row->signal_clicked().connect([this, item = entry.item] { select(item); });
    list->append(*row);
    // These are non-owning pointers: the rows are managed by the list inside the popover.
    rows_.emplace_back(entry.item, row);
  }
  auto* popover = Gtk::make_managed<Gtk::Popover>();
  popover->set_position(Gtk::PositionType::BOTTOM);
  popover->set_child(*list);
  set_popover(*popover);
  // With no entries, the button is insensitive and cannot open an empty popover.
  set_sensitive(!entries_.empty());
}

Gtk::Button* BrowserMoreMenuView::row(BrowserMoreMenuItem item) const {
  // Returns the first row listed for the item, or null.
  for (const auto& [rowItem, button] : rows_)
    if (rowItem == item) return button;
  return nullptr;
}

void BrowserMoreMenuView::select(BrowserMoreMenuItem item) {
  popdown();
  // Opening a page may rebuild the chrome this menu belongs to: report after the click's handler returns.
  if (onSelect_) core::mainLoop().post([report = onSelect_, item] { report(item); });
}

BrowserConnectionBadgeView::BrowserConnectionBadgeView(const proxy::ProxyType& proxyType)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
  const auto badge = connectionBadge(proxyType);
  add_css_class("tb-connection-badge");
  set_valign(Gtk::Align::CENTER);
  // The height is fixed at 34 while the width follows the label.
  set_size_request(-1, 34);
  // Clicks pass through to what lies beneath the badge.
  set_can_target(false);
  label_.set_text(badge.label);
  label_.add_css_class(design::StyleSheet::fontClass(design::TypographyRole::heading1));
  label_.add_css_class(badge.usesConnectionColour ? "tb-text-connection" : "tb-text-primary");
  label_.set_valign(Gtk::Align::CENTER);
  label_.set_vexpand(false);
  append(label_);
}

}  // namespace tamberlyne::chrome::gtk
