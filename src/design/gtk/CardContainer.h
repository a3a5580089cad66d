#pragma once
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// The raised card that groups form rows: content inset by `padding` on every side, the palette's card fill, a thin
// card outline, rounded corners (22) that clip the content, and a soft shadow that adds nothing to the layout.
class CardContainer : public Gtk::Box {
 public:
  explicit CardContainer(int padding = 20);

  // Places `content` (typically a vertical box) inside the card, replacing any previous content.
  void setContent(Gtk::Widget& content);
  Gtk::Widget* content() const { return content_; }

 private:
  int padding_;
  Gtk::Widget* content_ = nullptr;
};

}  // namespace tamberlyne::design::gtk
