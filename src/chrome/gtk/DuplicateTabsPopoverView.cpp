/*
 * Lays out the duplicate-tabs popover content as a column: a heading, a row with a "Count" label
 * beside a picker over the given counts, then an OK button pushed to the trailing end. The
 * picker's selection is mirrored into selectedCount_, and OK passes that value to onConfirm_.
 */
#include "chrome/gtk/DuplicateTabsPopoverView.h"

namespace tamberlyne::chrome::gtk {

DuplicateTabsPopoverView::DuplicateTabsPopoverView(std::vector<std::int64_t> counts, std::int64_t selectedCount,
                                                   std::function<void(std::int64_t)> onConfirm)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), selectedCount_(selectedCount), onConfirm_(std::move(onConfirm)),
      picker_(std::move(counts), [](const std::int64_t& count) { return Glib::ustring(std::to_string(count)); }) {
  add_css_class("tb-duplicate-popover");
  // 220 in all: the padding and the card's outline are part of the width.
  set_size_request(kWidth - 2 * kPadding, -1);
  // Each margin is 14 − 1 = 13, so 192 of content plus 2 × 13 of margin plus the one-point outline
  // on both sides makes 220.
  for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end})
    (this->*margin)(kPadding - kCardOutline);

  heading_.set_halign(Gtk::Align::START);
  heading_.add_css_class("tb-popover-heading");
  heading_.add_css_class("tb-text-primary");
  append(heading_);

  // selectedCount_ already holds this value, so pressing OK without touching the picker reports
  // the opener's count.
  picker_.setSelection(selectedCount_);
  picker_.signalSelected().connect([this](const std::int64_t& count) { selectedCount_ = count; });
  picker_.dropDown().set_tooltip_text("Count");
  gtk_accessible_update_property(GTK_ACCESSIBLE(picker_.dropDown().gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Count",
                                 -1);
  // The picker's label stands beside it, as a labelled menu picker shows it.
  countLabel_.add_css_class("tb-text-primary");
  countRow_.append(countLabel_);
  picker_.set_hexpand(true);
  countRow_.append(picker_);
  append(countRow_);

  // The expanding spacer takes the free width, which pushes OK to the trailing end.
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  buttons_.append(*spacer);
  ok_.add_css_class("suggested-action");
  ok_.signal_clicked().connect([this] {
    // With no callback, OK does nothing.
    if (onConfirm_) onConfirm_(selectedCount_);
  });
  buttons_.append(ok_);
  append(buttons_);
}

}  // namespace tamberlyne::chrome::gtk
