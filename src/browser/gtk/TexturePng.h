#pragma once
#include <gdk/gdk.h>

#include "browser/WebView.h"

namespace tamberlyne::browser::gtk {

// The texture encoded as PNG; empty when it cannot be encoded.
PngBytes pngBytesOf(GdkTexture* texture);

}  // namespace tamberlyne::browser::gtk
