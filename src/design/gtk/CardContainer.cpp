/*
 * Implements the card box: one child at a time, inset by the padding on every side, with overflow
 * hidden so the rounded corners clip it.
 */
#include "design/gtk/CardContainer.h"

namespace tamberlyne::design::gtk {

CardContainer::CardContainer(int padding) : Gtk::Box(Gtk::Orientation::VERTICAL), padding_(padding) {
  add_css_class("tb-card");
  set_overflow(Gtk::Overflow::HIDDEN);
}

void CardContainer::setContent(Gtk::Widget& content) {
  if (content_) remove(*content_);
  content_ = &content;
  content.set_margin(padding_);
  content.set_hexpand(true);
  append(content);
}

}  // namespace tamberlyne::design::gtk
