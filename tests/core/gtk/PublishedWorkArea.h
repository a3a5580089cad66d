#pragma once
// Plays the window manager's part for the X server the tests run on: publishes (or withdraws) the desktop's work
// area on the root window, as _NET_WORKAREA for desktop 0.
#include <gtk/gtk.h>

#include <optional>

namespace tamberlyne::testing {

void publishWorkArea(const std::optional<GdkRectangle>& area);

}  // namespace tamberlyne::testing
