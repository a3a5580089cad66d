#include "design/gtk/DesignAssets.h"

#include <gio/gio.h>

#include <optional>

extern "C" void tb_design_register_resource(void);

namespace tamberlyne::design::gtk {
namespace {

// Every size a catalogue image is shown at, and so rendered for (at twice the size); as in
// scripts/render-design-images.sh.
struct Rendition {
  std::string_view name;
  int displayedSize;
};
constexpr Rendition kRenditions[] = {
    {"ic_logo", 38},    // the launcher's logo mark
    {"ic_logo", 128},   // the About panel
    {"ic_search", 16},  // the launcher's address field
};

}  // namespace

void DesignAssets::ensureRegistered() {
  static const bool registered = [] {
    tb_design_register_resource();
    return true;
  }();
  (void)registered;
}

std::string DesignAssets::imageResourcePath(std::string_view name, int displayedSize) {
  ensureRegistered();
  std::optional<int> fitting, largest;
  for (const auto& rendition : kRenditions) {
    if (rendition.name != name) continue;
    const int size = rendition.displayedSize;
    if (size >= displayedSize && (!fitting || size < *fitting)) fitting = size;
    if (!largest || size > *largest) largest = size;
  }
  // An unknown name gets a path that is not in the bundle, and the loader's error for it.
  const int chosen = fitting ? *fitting : largest.value_or(displayedSize);
  return "/org/tamberlyne/design/" + std::string(name) + "-" + std::to_string(chosen * 2) + ".png";
}

}  // namespace tamberlyne::design::gtk
