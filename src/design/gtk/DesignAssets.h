#pragma once
#include <string>
#include <string_view>

namespace tamberlyne::design::gtk {

// The catalogue's images, compiled into the program as a GResource bundle. They come as PNG renditions of their
// SVG sources (scripts/render-design-images.sh), drawn at twice each size the program shows them, so that they are
// sharp on scale-1 and scale-2 screens and showing them loads no SVG renderer.
class DesignAssets {
 public:
  // Registers the bundle once per process; every control that shows an image calls it.
  static void ensureRegistered();
  // The resource path of a catalogue image ("ic_logo", "ic_search") for showing at `displayedSize` pixels square:
  // the smallest rendition made for that size or larger (the largest there is when none is). Registers the bundle.
  static std::string imageResourcePath(std::string_view name, int displayedSize);
};

}  // namespace tamberlyne::design::gtk
