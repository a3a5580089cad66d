#pragma once
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "chrome/BrowserMenuBuilder.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::chrome::gtk {

// The "More" menu: an icon button whose popover lists the maker's pages, one row per entry (title as its name,
// tooltip as its help and description). Disabled, but drawn at full strength, when there are no entries.
class BrowserMoreMenuView : public Gtk::MenuButton {
 public:
  BrowserMoreMenuView(std::vector<MoreMenuEntry> entries, std::function<void(BrowserMoreMenuItem)> onSelect);

  // The row of an item, when listed.
  Gtk::Button* row(BrowserMoreMenuItem item) const;
  void select(BrowserMoreMenuItem item);

 private:
  std::vector<MoreMenuEntry> entries_;
  std::function<void(BrowserMoreMenuItem)> onSelect_;
  std::vector<std::pair<BrowserMoreMenuItem, Gtk::Button*>> rows_;
};

// How the window's traffic goes: "Local", "On VPN", "Premium" or "Custom". Clicks pass through it.
class BrowserConnectionBadgeView : public Gtk::Box {
 public:
  explicit BrowserConnectionBadgeView(const proxy::ProxyType& proxyType);
  Gtk::Label& label() { return label_; }

 private:
  Gtk::Label label_;
};

}  // namespace tamberlyne::chrome::gtk
