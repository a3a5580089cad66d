/*
 * Encodes a GDK texture as PNG and copies the encoded bytes out; an empty vector means encoding
 * gave nothing.
 */
#include "browser/gtk/TexturePng.h"

namespace tamberlyne::browser::gtk {

PngBytes pngBytesOf(GdkTexture* texture) {
  g_autoptr(GBytes) png = gdk_texture_save_to_png_bytes(texture);
  if (!png) return {};
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(png, &size));
  return bytes ? PngBytes(bytes, bytes + size) : PngBytes();
}

}  // namespace tamberlyne::browser::gtk
