#pragma once
// Calls back once, after the window's first frame has been painted.
#include <gtk/gtk.h>

#include <functional>

namespace tamberlyne::bench {

void onFirstFrame(GtkWidget* window, std::function<void()> callback);

}  // namespace tamberlyne::bench
