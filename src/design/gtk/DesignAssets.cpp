#include "design/gtk/DesignAssets.h"

#include <gio/gio.h>

extern "C" void tb_design_register_resource(void);

namespace tamberlyne::design::gtk {

void DesignAssets::ensureRegistered() {
  static const bool registered = [] {
    tb_design_register_resource();
    return true;
  }();
  (void)registered;
}

std::string DesignAssets::imageResourcePath(std::string_view name) {
  ensureRegistered();
  return "/org/tamberlyne/design/" + std::string(name) + ".svg";
}

}  // namespace tamberlyne::design::gtk
