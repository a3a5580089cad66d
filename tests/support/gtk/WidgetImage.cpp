#include "WidgetImage.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

#include "GtkTestSupport.h"

namespace tamberlyne::testing {

void ensureGtkWithSoftwareRenderer() {
  setenv("GSK_RENDERER", "cairo", 0);
  gtkTestApplication();
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto context = Glib::MainContext::get_default();
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (!context->iteration(false)) g_usleep(1000);
  }
  return done();
}

void pumpFrames(Gtk::Widget& widget, int frames) {
  auto context = Glib::MainContext::get_default();
  while (context->iteration(false)) {
  }
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (!clock) return;
  const gint64 start = gdk_frame_clock_get_frame_counter(clock);
  widget.queue_draw();
  pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) >= start + frames; });
  while (context->iteration(false)) {
  }
}

WidgetImage::WidgetImage(Gtk::Widget& widget) : width_(widget.get_width()), height_(widget.get_height()) {
  auto paintable = Gtk::WidgetPaintable::create(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(GDK_PAINTABLE(paintable->gobj()), GDK_SNAPSHOT(snapshot), width_, height_);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
  if (!node || !renderer) {
    if (node) gsk_render_node_unref(node);
    return;
  }
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
  gsk_render_node_unref(node);
  texture_ = Glib::wrap(texture);  // takes the reference
  bytes_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  gdk_texture_download(texture, bytes_.data(), static_cast<gsize>(width_) * 4);
}

Rgba8 WidgetImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || bytes_.empty()) return {};
  // Downloaded as premultiplied B, G, R, A bytes.
  const auto* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  const int a = p[3];
  if (a == 0) return {0, 0, 0, 0};
  const auto straight = [a](int c) { return (c * 255 + a / 2) / a; };
  return {straight(p[2]), straight(p[1]), straight(p[0]), a};
}

bool WidgetImage::savePng(const std::string& path) const {
  return texture_ && gdk_texture_save_to_png(texture_->gobj(), path.c_str());
}

Gdk::Rectangle boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
  graphene_rect_t r;
  if (!gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &r)) return {};
  return {static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
          static_cast<int>(r.size.height)};
}

}  // namespace tamberlyne::testing
