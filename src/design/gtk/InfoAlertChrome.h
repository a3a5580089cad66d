#pragma once
#include <gtkmm.h>

#include "core/ScopedConnection.h"

namespace tamberlyne::design::gtk {

// The card the program draws its own alerts on: content padded by 28 on the palette's card surface with rounded
// corners, a thin outline and a soft shadow. The card is as wide as offered but kept between `minWidth` and
// `maxWidth` (content included padding), centred; offered less than `minWidth` it keeps that width and overflows.
// Its height follows the content; nothing is cut off vertically.
class InfoAlertChrome : public Gtk::Widget {
 public:
  InfoAlertChrome(int minWidth, int maxWidth);
  ~InfoAlertChrome() override;

  // Places `content` on the card, replacing any previous content.
  void setContent(Gtk::Widget& content);
  Gtk::Box& card() { return card_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int clampedWidth(int offered) const;
  void releaseCard();

  int minWidth_;
  int maxWidth_;
  Gtk::Box card_{Gtk::Orientation::VERTICAL};
  Gtk::Widget* content_ = nullptr;
  core::ScopedConnection destroyConnection_;
};

}  // namespace tamberlyne::design::gtk
