#include "design/gtk/TamberlyneLogoMark.h"

#include "design/AssetCatalog.h"
#include "design/gtk/DesignAssets.h"

namespace tamberlyne::design::gtk {

TamberlyneLogoMark::TamberlyneLogoMark(int iconSize, AlignmentStyle style)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), title_("TAMBERLYNE"), subtitle_("PROXY BROWSER") {
  image_.set_from_resource(DesignAssets::imageResourcePath(AssetCatalog::kLogoImage, iconSize));
  image_.set_pixel_size(iconSize);  // square, aspect kept
  image_.set_valign(Gtk::Align::CENTER);

  for (auto* line : {&title_, &subtitle_}) {
    line->set_single_line_mode(true);
    line->set_ellipsize(Pango::EllipsizeMode::END);
    line->set_halign(Gtk::Align::START);
    line->set_xalign(0);
  }
  title_.add_css_class("tb-logo-title");
  subtitle_.add_css_class("tb-logo-subtitle");
  lines_.set_valign(Gtk::Align::CENTER);
  lines_.append(title_);
  lines_.append(subtitle_);

  append(image_);
  append(lines_);
  if (style == AlignmentStyle::center) {
    set_hexpand(true);
    set_halign(Gtk::Align::CENTER);
  } else {
    set_halign(Gtk::Align::START);
  }
}

}  // namespace tamberlyne::design::gtk
