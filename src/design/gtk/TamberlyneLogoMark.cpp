#include "design/gtk/TamberlyneLogoMark.h"

#include <algorithm>
#include <cmath>

#include "design/AssetCatalog.h"
#include "design/gtk/DesignAssets.h"

namespace tamberlyne::design::gtk {

TamberlyneLogoMark::Line::Line(const Glib::ustring& text, double tracking)
    : label_(*Gtk::make_managed<Gtk::Label>(text)), slack_(static_cast<int>(std::ceil(tracking)) + 1) {
  Pango::AttrList attributes;
  // Points are logical pixels here; Pango counts letter spacing in its units of them.
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(std::lround(tracking * PANGO_SCALE)));
  attributes.insert(spacing);
  label_.set_attributes(attributes);
  label_.set_single_line_mode(true);
  label_.set_ellipsize(Pango::EllipsizeMode::END);
  label_.set_xalign(0);
  setChild(label_);
  set_halign(Gtk::Align::START);
  set_overflow(Gtk::Overflow::HIDDEN);
}

void TamberlyneLogoMark::Line::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                             int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  int childMin = 0, childNat = 0, unusedMin = -1, unusedNat = -1;
  label_.measure(orientation, -1, childMin, childNat, unusedMin, unusedNat);
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // Narrowest: the ellipsized line at the smallest scale.
    minimum = static_cast<int>(std::ceil(childMin * kMinimumScale));
    natural = childNat + slack_;
  } else {
    minimum = natural = childNat;  // one line, as tall as at full size
  }
}

void TamberlyneLogoMark::Line::size_allocate_vfunc(int width, int height, int baseline) {
  int minWidth = 0, natWidth = 0, minHeight = 0, natHeight = 0, unusedMin = -1, unusedNat = -1;
  label_.measure(Gtk::Orientation::HORIZONTAL, -1, minWidth, natWidth, unusedMin, unusedNat);
  label_.measure(Gtk::Orientation::VERTICAL, -1, minHeight, natHeight, unusedMin, unusedNat);
  natWidth += slack_;
  scale_ = natWidth <= 0 || width >= natWidth ? 1.0 : std::max(kMinimumScale, static_cast<double>(width) / natWidth);
  // The label is laid out at full size in the width the scale makes of the offered one (ellipsized only when that
  // is still too narrow), then drawn scaled, centred in the line's height.
  const int labelWidth = std::max(minWidth, std::min(natWidth, static_cast<int>(std::floor(width / scale_))));
  const float top = static_cast<float>((height - natHeight * scale_) / 2);
  const graphene_point_t offset{0.f, top};
  GskTransform* transform = gsk_transform_translate(nullptr, &offset);
  transform = gsk_transform_scale(transform, static_cast<float>(scale_), static_cast<float>(scale_));
  gtk_widget_allocate(GTK_WIDGET(label_.gobj()), labelWidth, natHeight, baseline, transform);
}

TamberlyneLogoMark::TamberlyneLogoMark(int iconSize, AlignmentStyle style)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12),
      title_("TAMBERLYNE", kTitleTracking),
      subtitle_("PROXY BROWSER", kSubtitleTracking) {
  image_.set_from_resource(DesignAssets::imageResourcePath(AssetCatalog::kLogoImage, iconSize));
  image_.set_pixel_size(iconSize);  // square, aspect kept
  image_.set_valign(Gtk::Align::CENTER);

  title_.label().add_css_class("tb-logo-title");
  subtitle_.label().add_css_class("tb-logo-subtitle");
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
