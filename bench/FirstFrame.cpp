/*
 * Runs a callback once, after the frame clock of a window's surface first emits after-paint, and
 * counts every render emission of any GdkSurface through an emission hook. The callback is copied
 * to the heap, handed to the clock when the window is realized (or at once if it already is), and
 * freed by afterPaint after it has run.
 */
#include "FirstFrame.h"

#include <memory>

namespace tamberlyne::bench {
namespace {

using Callback = std::function<void()>;

void afterPaint(GdkFrameClock* clock, gpointer data) {
  auto* callback = static_cast<Callback*>(data);
  // The handler is disconnected before the call so that the callback runs only once and its heap
  // copy can be deleted without a later paint reaching it.
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&afterPaint), data);
  (*callback)();
  delete callback;
}

void watchClock(GtkWidget* window, Callback* callback) {
  GdkFrameClock* clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(window)));
  g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), callback);
}

// Written only by framePainted and read by framesPainted; it stays at zero until countFrames
// installs the hook.
int paintedFrames = 0;

gboolean framePainted(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  ++paintedFrames;
  return TRUE;
}

}  // namespace

void countFrames() {
  gpointer surfaceClass = g_type_class_ref(GDK_TYPE_SURFACE);
  // Referencing the class first makes GdkSurface's signals registered, so the lookup finds render;
  // framePainted returns TRUE, which keeps the hook for every later emission.
  g_signal_add_emission_hook(g_signal_lookup("render", GDK_TYPE_SURFACE), 0, framePainted, nullptr, nullptr);
  g_type_class_unref(surfaceClass);
}

int framesPainted() { return paintedFrames; }

void onFirstFrame(GtkWidget* window, std::function<void()> callback) {
  // Kept on the heap because it must outlive this call until the first after-paint, where
  // afterPaint deletes it.
  auto* held = new Callback(std::move(callback));
  if (gtk_widget_get_realized(window)) {
    watchClock(window, held);
    return;
  }
  // An unrealized window has no surface yet and so no frame clock, which is why watching waits for
  // realize.
  g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     watchClock(widget, static_cast<Callback*>(data));
                   }),
                   held);
}

}  // namespace tamberlyne::bench
