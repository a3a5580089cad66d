#pragma once
#include <string>
#include <string_view>

namespace tamberlyne::design::gtk {

// The catalogue's images, compiled into the program as a GResource bundle.
class DesignAssets {
 public:
  // Registers the bundle once per process; every control that shows an image calls it.
  static void ensureRegistered();
  // The resource path of a catalogue image ("ic_logo", "ic_search"); registers the bundle first.
  static std::string imageResourcePath(std::string_view name);
};

}  // namespace tamberlyne::design::gtk
