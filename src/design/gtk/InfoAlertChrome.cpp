/*
 * Lays out one rounded card, centred in the space the widget gets, with its width clamped between
 * two bounds and its height measured for that width. The widget parents the card itself and lets
 * go of it on destroy or in the destructor, whichever comes first.
 */
#include "design/gtk/InfoAlertChrome.h"

#include <algorithm>

namespace tamberlyne::design::gtk {

// Raising maxWidth to at least minWidth keeps std::clamp's bounds ordered, so 400 and 300 both
// become 400.
InfoAlertChrome::InfoAlertChrome(int minWidth, int maxWidth) : minWidth_(minWidth), maxWidth_(std::max(minWidth, maxWidth)) {
  card_.add_css_class("tb-alert-card");
  card_.set_overflow(Gtk::Overflow::HIDDEN);
  card_.set_parent(*this);
  // A managed widget is disposed before its C++ destructor runs: let go of the card then already.
  destroyConnection_ = signal_destroy().connect([this] { releaseCard(); });
}

InfoAlertChrome::~InfoAlertChrome() {
  // The base class's destructor may still emit "destroy", after the card is gone: nothing may answer it then.
  destroyConnection_.disconnect();
  releaseCard();
}

void InfoAlertChrome::releaseCard() {
  if (card_.get_parent()) card_.unparent();
}

void InfoAlertChrome::setContent(Gtk::Widget& content) {
  // Removing the previous content first means repeated calls leave a single content widget instead
  // of stacking them.
  if (content_) card_.remove(*content_);
  content_ = &content;
  content.set_hexpand(true);
  card_.append(content);
}

int InfoAlertChrome::clampedWidth(int offered) const { return std::clamp(offered, minWidth_, maxWidth_); }

Gtk::SizeRequestMode InfoAlertChrome::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void InfoAlertChrome::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                    int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  int cardMin = 0, cardNat = 0, unusedMin = -1, unusedNat = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    card_.measure(orientation, -1, cardMin, cardNat, unusedMin, unusedNat);
    // The minimum width is the larger of minWidth and the card's own minimum, and the natural
    // width is maxWidth.
    minimum = std::max(minWidth_, cardMin);
    natural = std::max(minimum, maxWidth_);
    return;
  }
  // Height is measured at the width the card will really get, or at maxWidth when no width is
  // given.
  const int width = for_size < 0 ? maxWidth_ : clampedWidth(for_size);
  card_.measure(orientation, width, cardMin, cardNat, unusedMin, unusedNat);
  minimum = cardMin;
  natural = cardNat;
}

void InfoAlertChrome::size_allocate_vfunc(int width, int height, int /*baseline*/) {
  const int cardWidth = clampedWidth(width);
  int cardMin = 0, cardNat = 0, unusedMin = -1, unusedNat = -1;
  card_.measure(Gtk::Orientation::VERTICAL, cardWidth, cardMin, cardNat, unusedMin, unusedNat);
  // The natural height is cut to the offered height but never goes below the card's minimum.
  const int cardHeight = std::max(cardMin, std::min(height, cardNat));
  // With bounds 300 and 500 and 700 offered, the card is 500 wide at x 100. With 200 offered it
  // stays 300 wide at x −50.
  const Gtk::Allocation allocation((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight);
  card_.size_allocate(allocation, -1);
}

}  // namespace tamberlyne::design::gtk
