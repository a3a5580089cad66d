/*
 * Builds the address field: a launcher-style text field with the 16-pixel search image in front,
 * stretched across its row and named "Address" for screen readers.
 */
#include "launcher/gtk/LauncherSearchField.h"

#include "design/gtk/DesignAssets.h"
#include "launcher/gtk/Accessibility.h"

namespace tamberlyne::launcher::gtk {

LauncherSearchField::LauncherSearchField()
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      field_(design::TamberlyneTextFieldType::launcherAddress, kPlaceholder, std::nullopt, 6) {
  // The catalogue image at its natural size.
  constexpr int kIconSize = 16;
  icon_.set_from_resource(design::gtk::DesignAssets::imageResourcePath("ic_search", kIconSize));
  // Pinning the pixel size keeps the image at 16 whatever size the resource has.
  icon_.set_pixel_size(kIconSize);
  field_.setLeading(icon_);
  field_.set_hexpand(true);
  setAccessibleName(field_.entry(), "Address");
  append(field_);
}

}  // namespace tamberlyne::launcher::gtk
