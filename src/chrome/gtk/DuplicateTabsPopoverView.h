#pragma once
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "design/gtk/TamberlyneMenuPicker.h"

namespace tamberlyne::chrome::gtk {

// The content of the duplicate-tabs popover, which makes the popover's card 220 points wide as drawn, its
// one-point outline included, with the content 14 points inside the card's edge: the heading, a picker labelled
// "Count" over the configured counts and "OK", which reports the chosen count. Made afresh at every opening, so
// the choice starts at the opener's value.
class DuplicateTabsPopoverView : public Gtk::Box {
 public:
  DuplicateTabsPopoverView(std::vector<std::int64_t> counts, std::int64_t selectedCount,
                           std::function<void(std::int64_t)> onConfirm);

  std::int64_t selectedCount() const { return selectedCount_; }
  design::gtk::TamberlyneMenuPicker<std::int64_t>& picker() { return picker_; }
  Gtk::Button& okButton() { return ok_; }
  Gtk::Label& countLabel() { return countLabel_; }

  static constexpr int kWidth = 220;
  static constexpr int kPadding = 14;
  // The card's outline, inside its width (the popover's stylesheet rule gives it no padding of its own).
  static constexpr int kCardOutline = 1;

 private:
  std::int64_t selectedCount_;
  std::function<void(std::int64_t)> onConfirm_;
  Gtk::Label heading_{"Duplicate tabs"};
  Gtk::Box countRow_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label countLabel_{"Count"};
  design::gtk::TamberlyneMenuPicker<std::int64_t> picker_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL};
  Gtk::Button ok_{"OK"};
};

}  // namespace tamberlyne::chrome::gtk
