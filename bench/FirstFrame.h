#pragma once
// Calls back once, after the window's first frame has been painted; and counts frames painted.
#include <gtk/gtk.h>

#include <functional>

namespace tamberlyne::bench {

void onFirstFrame(GtkWidget* window, std::function<void()> callback);

// From now on, counts the frames painted by every window of the process (a software renderer pays for each).
void countFrames();
// Frames painted since countFrames().
int framesPainted();

}  // namespace tamberlyne::bench
