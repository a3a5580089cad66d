#pragma once
// Screenshots of real widgets under Xvfb: render a widget the way its window's renderer draws it, save it as PNG and
// read pixels back; plus waiting for a window to be shown and drawn.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamberlyne::testing {

// Starts GTK (through gtkTestApplication) with the software renderer, so pixels are the same on every machine.
// Call before anything else touches GTK.
void ensureGtkWithSoftwareRenderer();

// Runs the main loop until `done` is true or `timeoutMs` passed (a guard against a display that never maps
// the window, not a timing condition); returns `done()`.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs everything pending, then waits for `frames` frames of `widget` to be drawn; false when they never came.
bool pumpFrames(Gtk::Widget& widget, int frames = 2);
// Waits until the widget's window has a renderer, the widget is mapped with a size, and a frame has drawn it as it
// is now. What a window shows is its last drawing: before the first one there is nothing to take a picture of.
bool waitUntilDrawn(Gtk::Widget& widget);

struct Rgba8 {
  int r = 0, g = 0, b = 0, a = 0;
};

// One rendered image of a widget, as its window's renderer draws it (taken once the widget has been drawn).
class WidgetImage {
 public:
  explicit WidgetImage(Gtk::Widget& widget);
  // The widget's last drawing as it stands, without running the main loop: from a frame clock's tick, the frame
  // drawn just before (a moment of an animation). No image when the widget has not been drawn since its last change.
  struct LastDrawing {};
  WidgetImage(Gtk::Widget& widget, LastDrawing);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba8 pixel(int x, int y) const;  // straight alpha
  // The image's pixels that lie wholly inside a rectangle given in the widget's coordinates. The image is the
  // widget's whole drawing scaled to the widget's size: a window's drawing reaches out over its decorations.
  Gdk::Rectangle pixelsWithin(const Gdk::Rectangle& inWidget) const;
  bool savePng(const std::string& path) const;
  // Why there is no image, when there is none.
  const std::string& failure() const { return failure_; }

 private:
  // Takes the widget's last drawing; false when there is none.
  bool takeLastDrawing(Gtk::Widget& widget);
  void render(Gtk::Widget& widget, GskRenderNode* node);

  Glib::RefPtr<Gdk::Texture> texture_;
  int width_ = 0, height_ = 0;
  graphene_rect_t drawn_{};  // what the image shows, in the widget's coordinates
  std::vector<std::uint8_t> bytes_;
  std::string failure_;
};

// How `after` compares with `before` darkened to `factor` of its brightness (black at 1 − factor over it), over the
// opaque pixels of `area` outside the `skipped` rectangles (image pixels): each colour channel must be within
// `tolerance` of factor × before. A factor of 1 asks for pixels left as they were.
struct Darkening {
  std::size_t compared = 0;
  std::size_t mismatched = 0;
  std::string firstMismatch;  // where and what, for the failure message
};
Darkening compareDarkened(const WidgetImage& before, const WidgetImage& after, const Gdk::Rectangle& area,
                          double factor, int tolerance = 3, const std::vector<Gdk::Rectangle>& skipped = {});

// The rectangle of `widget` in `ancestor`'s coordinates.
Gdk::Rectangle boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor);

// Where `image` (of `window`) shows the buttons and labels inside `within`, each widened by `margin` on every side
// for what it draws around itself (a shadow, a glow): image pixels, for `compareDarkened`'s skipped rectangles.
std::vector<Gdk::Rectangle> controlsIn(Gtk::Widget& within, Gtk::Widget& window, const WidgetImage& image,
                                       int margin);

}  // namespace tamberlyne::testing
