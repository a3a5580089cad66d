#pragma once
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// The product's logo image beside the two-line wordmark "TAMBERLYNE" over "PROXY BROWSER". `leading` keeps its
// natural width at the leading edge; `center` centres it across the offered width. Each line stays on one line and
// ends with an ellipsis when the space is too narrow. The lines keep the font's own letter spacing: GTK 4.8 measures
// labels without extra letter spacing (Pango attribute or CSS alike) and would cut the wordmark short.
class TamberlyneLogoMark : public Gtk::Box {
 public:
  enum class AlignmentStyle { leading, center };

  explicit TamberlyneLogoMark(int iconSize = 38, AlignmentStyle style = AlignmentStyle::leading);

  Gtk::Image& image() { return image_; }
  Gtk::Label& title() { return title_; }
  Gtk::Label& subtitle() { return subtitle_; }

 private:
  Gtk::Image image_;
  Gtk::Box lines_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
};

}  // namespace tamberlyne::design::gtk
