/*
 * Waits for a widget to be realized, mapped and drawn by running the default main context, then
 * captures the widget's last frame through a WidgetPaintable snapshot. It renders that node with
 * the window's own renderer into a texture and downloads its bytes for pixel reads.
 * takeLastDrawing records the size and drawn bounds first, then render fills texture_ and bytes_;
 * failure_ holds the reason whenever no image results. pixelsWithin maps widget coordinates onto
 * image pixels through the drawn bounds, and compareDarkened and controlsIn build on pixel and
 * pixelsWithin to check that a region darkened evenly while skipping controls.
 */
#include "WidgetImage.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "GtkTestSupport.h"

namespace tamberlyne::testing {
namespace {

// How long a window may take to be realized and drawn before a test gives up on it. A guard against a display that
// never draws, not a timing condition: a machine still building its font and icon caches, or busy with other
// work, takes seconds for a first frame.
constexpr int kDrawnGuardMs = 60'000;

// True only when the widget sits in a native surface that already has a renderer, is mapped, and
// has a nonzero width and height. Without all of these neither a snapshot nor a render of it can
// succeed.
bool canBeDrawn(Gtk::Widget& widget) {
  GtkNative* native = gtk_widget_get_native(widget.gobj());
  return native && gtk_native_get_renderer(native) && widget.get_mapped() && widget.get_width() > 0 &&
         widget.get_height() > 0;
}

using RenderNode = std::unique_ptr<GskRenderNode, decltype(&gsk_render_node_unref)>;

// What the widget's last frame drew, or nothing when it has not been drawn since its last change.
GskRenderNode* lastDrawing(Gtk::Widget& widget, int width, int height) {
  // The paintable shows the widget's current rendering, and snapshotting it at the widget's size
  // yields a render node. gtk_snapshot_free_to_node gives null when nothing was recorded, which
  // callers read as no drawing. The caller owns the node it returns.
  auto paintable = Gtk::WidgetPaintable::create(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(GDK_PAINTABLE(paintable->gobj()), GDK_SNAPSHOT(snapshot), width, height);
  return gtk_snapshot_free_to_node(snapshot);
}

}  // namespace

// Overwrite flag 0 keeps a GSK_RENDERER already set in the environment. The variable must be set
// before GTK creates any renderer, so it comes before gtkTestApplication starts GTK.
void ensureGtkWithSoftwareRenderer() {
  setenv("GSK_RENDERER", "cairo", 0);
  gtkTestApplication();
}

// Iterations don't block. One that found nothing to dispatch sleeps 1 ms so the wait doesn't spin
// the CPU. The last done() reports the state at the deadline, so a condition met on the final
// iteration still counts.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto context = Glib::MainContext::get_default();
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (!context->iteration(false)) g_usleep(1000);
  }
  return done();
}

// Drains pending work first, so the frame counts below start after queued layout and style changes
// have run.
bool pumpFrames(Gtk::Widget& widget, int frames) {
  auto context = Glib::MainContext::get_default();
  while (context->iteration(false)) {
  }
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  // A widget that is not realized has no frame clock, so no frame can be awaited.
  if (!clock) return false;
  // A frame comes only when something asks for one: ask for each.
  bool drawn = true;
  // Stops at the first frame that never arrived. For example, frames = 2 queues a draw, waits for
  // the counter to pass its value from before, then does the same once more.
  for (int i = 0; i < frames && drawn; ++i) {
    const gint64 before = gdk_frame_clock_get_frame_counter(clock);
    widget.queue_draw();
    drawn = pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) > before; }, kDrawnGuardMs);
  }
  // Drains again, so whatever the last frame queued has run before the caller looks at the widget.
  while (context->iteration(false)) {
  }
  return drawn;
}

bool waitUntilDrawn(Gtk::Widget& widget) {
  // Short-circuits: frames are pumped only once the widget can be drawn, since before that it may
  // have no frame clock.
  return pumpUntil([&] { return canBeDrawn(widget); }, kDrawnGuardMs) && pumpFrames(widget, 1);
}

WidgetImage::WidgetImage(Gtk::Widget& widget) {
  if (!waitUntilDrawn(widget)) {
    // Checks canBeDrawn again to tell which of the two waits gave up.
    failure_ = canBeDrawn(widget) ? "no frame drew the widget" : "the widget was never shown with a renderer and a size";
    return;
  }
  // The picture is the widget's last drawing, and any change after a frame (a spinner's turn, a resize) drops it
  // until the next frame draws again: take the drawing in the same breath as finding it there.
  if (!pumpUntil([&] { return takeLastDrawing(widget); }, kDrawnGuardMs) && failure_.empty())
    failure_ = "no frame left a drawing of the widget to take";
}

// Runs no main loop, so it captures exactly what the frame clock's previous tick drew.
WidgetImage::WidgetImage(Gtk::Widget& widget, LastDrawing) {
  if (!canBeDrawn(widget)) {
    failure_ = "the widget is not shown with a renderer and a size";
  } else if (!takeLastDrawing(widget) && failure_.empty()) {
    failure_ = "the widget has not been drawn since its last change";
  }
}

bool WidgetImage::takeLastDrawing(Gtk::Widget& widget) {
  // Width and height are stored before the node is taken, so the snapshot, the render viewport and
  // pixelsWithin all use the same size.
  width_ = widget.get_width();
  height_ = widget.get_height();
  // Bounds in the widget's own coordinates give the area the drawing covers. When they cannot be
  // computed, the drawing is taken to cover exactly 0..width by 0..height.
  if (!gtk_widget_compute_bounds(widget.gobj(), widget.gobj(), &drawn_))
    drawn_ = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
  // The node is wrapped so that it is unreffed on every path once render has used it.
  RenderNode node(lastDrawing(widget, width_, height_), gsk_render_node_unref);
  if (!node) return false;
  render(widget, node.get());
  return true;
}

void WidgetImage::render(Gtk::Widget& widget, GskRenderNode* node) {
  GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
  if (!renderer) {
    failure_ = "the widget's window has no renderer";
    return;
  }
  // The viewport starts at the origin and has the widget's size, matching the size the paintable
  // was snapshotted at.
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
  texture_ = Glib::wrap(texture);  // takes the reference
  // Four bytes a pixel with a row stride of width × 4. For example, a 200×100 widget gives 80000
  // bytes.
  bytes_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  gdk_texture_download(texture, bytes_.data(), static_cast<gsize>(width_) * 4);
}

Rgba8 WidgetImage::pixel(int x, int y) const {
  // Coordinates outside the image, or a capture that failed, read as all-zero, which
  // compareDarkened then skips as not opaque.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || bytes_.empty()) return {};
  // Downloaded as premultiplied B, G, R, A bytes.
  const auto* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  const int a = p[3];
  // A fully transparent pixel carries no colour, and returning here avoids dividing by zero.
  if (a == 0) return {0, 0, 0, 0};
  // Undoes premultiplication with rounding to nearest. For example, a stored 64 under alpha 128
  // gives (64·255 + 64) / 128 = 128.
  const auto straight = [a](int c) { return (c * 255 + a / 2) / a; };
  return {straight(p[2]), straight(p[1]), straight(p[0]), a};
}

Gdk::Rectangle WidgetImage::pixelsWithin(const Gdk::Rectangle& inWidget) const {
  // An empty drawn area gives an empty rectangle and avoids dividing by zero.
  if (drawn_.size.width <= 0 || drawn_.size.height <= 0) return {};
  const double sx = width_ / drawn_.size.width, sy = height_ / drawn_.size.height;
  // Edges round inward, with ceil on the left and top and floor on the right and bottom, so only
  // wholly covered pixels count. At scale 0.5, a rectangle with x 3 and width 10 gives left
  // ceil(1.5) = 2 and right floor(6.5) = 6, a width of 4.
  const int left = static_cast<int>(std::ceil((inWidget.get_x() - drawn_.origin.x) * sx));
  const int top = static_cast<int>(std::ceil((inWidget.get_y() - drawn_.origin.y) * sy));
  const int right = static_cast<int>(std::floor((inWidget.get_x() + inWidget.get_width() - drawn_.origin.x) * sx));
  const int bottom = static_cast<int>(std::floor((inWidget.get_y() + inWidget.get_height() - drawn_.origin.y) * sy));
  // A rectangle that covers less than a whole pixel comes out empty rather than negative.
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool WidgetImage::savePng(const std::string& path) const {
  // False when there is no texture, that is, after a failed capture.
  return texture_ && gdk_texture_save_to_png(texture_->gobj(), path.c_str());
}

// Each pixel of area is checked first against skipped, then counted only when it is fully opaque
// in before. It matches when every channel is within tolerance of factor × before and the pixel
// stays opaque. For example, factor 0.5 with tolerance 3 turns a red of 200 into an allowed
// 97..103.
Darkening compareDarkened(const WidgetImage& before, const WidgetImage& after, const Gdk::Rectangle& area,
                          double factor, int tolerance, const std::vector<Gdk::Rectangle>& skipped) {
  Darkening result;
  for (int y = area.get_y(); y < area.get_y() + area.get_height(); ++y) {
    for (int x = area.get_x(); x < area.get_x() + area.get_width(); ++x) {
      if (std::any_of(skipped.begin(), skipped.end(), [&](const Gdk::Rectangle& r) { return r.contains_point(x, y); }))
        continue;
      const Rgba8 was = before.pixel(x, y), is = after.pixel(x, y);
      if (was.a != 255) continue;
      ++result.compared;
      const auto near = [&](int then, int now) { return std::abs(now - factor * then) <= tolerance; };
      if (near(was.r, is.r) && near(was.g, is.g) && near(was.b, is.b) && is.a == 255) continue;
      // The post-increment makes only the first mismatch record its description.
      if (result.mismatched++ == 0) {
        result.firstMismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + "): rgb(" + std::to_string(was.r) +
                               "," + std::to_string(was.g) + "," + std::to_string(was.b) + ") became rgba(" +
                               std::to_string(is.r) + "," + std::to_string(is.g) + "," + std::to_string(is.b) + "," +
                               std::to_string(is.a) + ")";
      }
    }
  }
  return result;
}

// Truncates the float bounds to ints. Gives an empty rectangle when the bounds cannot be computed
// in ancestor's coordinates.
Gdk::Rectangle boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
  graphene_rect_t r;
  if (!gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &r)) return {};
  return {static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
          static_cast<int>(r.size.height)};
}

// Walks depth-first through drawable widgets only; a widget that is not drawable cuts off its
// whole subtree. A button or label adds its bounds in window coordinates, widened by margin and
// converted to image pixels, and its children are not visited, so a button's own label is not
// added again.
std::vector<Gdk::Rectangle> controlsIn(Gtk::Widget& within, Gtk::Widget& window, const WidgetImage& image,
                                       int margin) {
  std::vector<Gdk::Rectangle> found;
  // Held in a std::function so that the lambda can call itself.
  std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& widget) {
    if (!widget.is_drawable()) return;
    if (dynamic_cast<Gtk::Button*>(&widget) || dynamic_cast<Gtk::Label*>(&widget)) {
      const auto r = boundsIn(widget, window);
      found.push_back(image.pixelsWithin(Gdk::Rectangle(r.get_x() - margin, r.get_y() - margin,
                                                        r.get_width() + 2 * margin, r.get_height() + 2 * margin)));
      return;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) visit(*child);
  };
  visit(within);
  return found;
}

}  // namespace tamberlyne::testing
