#pragma once
#include <gtkmm.h>

#include "design/gtk/SingleChildWidget.h"

namespace tamberlyne::design::gtk {

// The product's logo image beside the two-line wordmark "TAMBERLYNE" over "PROXY BROWSER", tracked by 1.2 and 0.8
// points. `leading` keeps its natural width at the leading edge; `center` centres it across the offered width. Each
// line stays on one line: offered less than its width, it first shrinks down to 0.85 of its size, and only then ends
// with an ellipsis.
class TamberlyneLogoMark : public Gtk::Box {
 public:
  enum class AlignmentStyle { leading, center };

  static constexpr double kTitleTracking = 1.2;
  static constexpr double kSubtitleTracking = 0.8;
  static constexpr double kMinimumScale = 0.85;

  // One line of the wordmark: a label drawn at a scale between kMinimumScale and 1 that fits the offered width.
  class Line : public SingleChildWidget {
   public:
    Line(const Glib::ustring& text, double tracking);
    Gtk::Label& label() { return label_; }
    double scale() const { return scale_; }

   protected:
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                       int& minimum_baseline, int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

   private:
    Gtk::Label& label_;  // the child
    // Pango trims the tracking at the line's ends when it measures the line but not when it decides to ellipsize
    // it: the label is given this much more than its measured width, so a line that fits is never cut.
    int slack_;
    double scale_ = 1;
  };

  explicit TamberlyneLogoMark(int iconSize = 38, AlignmentStyle style = AlignmentStyle::leading);

  Gtk::Image& image() { return image_; }
  Gtk::Label& title() { return title_.label(); }
  Gtk::Label& subtitle() { return subtitle_.label(); }
  Line& titleLine() { return title_; }
  Line& subtitleLine() { return subtitle_; }

 private:
  Gtk::Image image_;
  Gtk::Box lines_{Gtk::Orientation::VERTICAL, 2};
  Line title_;
  Line subtitle_;
};

}  // namespace tamberlyne::design::gtk
