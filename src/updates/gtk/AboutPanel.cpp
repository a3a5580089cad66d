/*
 * Builds the About window from AboutPanelOptions: a logo loaded from resources, centred labels
 * styled with Pango attributes, and a line of links separated by bullets. Clicks on the links
 * reach only the given address opener. AboutPanel keeps at most one window and builds it again
 * from the bundle's current options whenever none is visible.
 */
#include "updates/gtk/AboutPanel.h"

#include "core/Bundle.h"
#include "core/EndpointsConfig.h"
#include "core/Logger.h"
#include "design/gtk/DesignAssets.h"
#include "updates/AboutPanelOptions.h"

namespace tamberlyne::updates::gtk {
namespace {

// The desktop's secondary and tertiary text: the label colour at reduced opacity, in light and dark alike.
constexpr double kSecondaryAlpha = 0.55;
constexpr double kTertiaryAlpha = 0.3;
constexpr int kLogoSize = 64;
// Marks a display that already has the link CSS rule, so later windows on that display add no
// second provider.
const Glib::Quark kLinkStyleKey("tb-about-link-style");

enum class Tone { primary, secondary, tertiary };

// Font size in points, weight and tone of one run of text, as Pango attributes (the stock theme keeps its colours).
Pango::AttrList textStyle(double points, Pango::Weight weight, Tone tone, bool underline = false) {
  Pango::AttrList attributes;
  // Pango sizes are in PANGO_SCALE units per point, so 11 points becomes 11 × PANGO_SCALE.
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(points * PANGO_SCALE));
  attributes.insert(size);
  auto bold = Pango::Attribute::create_attr_weight(weight);
  attributes.insert(bold);
  if (tone != Tone::primary) {
    const double alpha = tone == Tone::secondary ? kSecondaryAlpha : kTertiaryAlpha;
    // Alpha is 16-bit: 0.55 × 65535 truncates to 36044 and 0.3 × 65535 to 19660.
    auto fade = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(alpha * 65535));
    attributes.insert(fade);
  }
  if (underline) {
    auto line = Pango::Attribute::create_attr_underline(Pango::Underline::SINGLE);
    attributes.insert(line);
  }
  return attributes;
}

void styleLine(Gtk::Label& label, const std::string& text, Pango::AttrList attributes, int spacingBelow) {
  label.set_text(text);
  label.set_attributes(attributes);
  label.set_justify(Gtk::Justification::CENTER);
  label.set_wrap(true);
  // Wrapping at 40 characters keeps long taglines and notices from widening the window, which
  // cannot be resized.
  label.set_max_width_chars(40);
  label.set_margin_bottom(spacingBelow);
}

Gtk::Widget* makeLink(const AboutPanelLink& link, const AboutWindow::AddressOpener& openAddress) {
  auto linkStyle = textStyle(11, Pango::Weight::MEDIUM, Tone::primary, true);
  // A link without an address shows as plain text in the link style, underline included, and
  // cannot be clicked.
  if (!link.address) {
    auto* label = Gtk::make_managed<Gtk::Label>(link.label);
    label->set_attributes(linkStyle);
    return label;
  }
  auto* button = Gtk::make_managed<Gtk::LinkButton>(*link.address, link.label);
  button->add_css_class("tb-about-link");
  // If the button's child is not a label, it keeps the theme's style.
  if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_attributes(linkStyle);
  button->signal_activate_link().connect(
      [button, openAddress] {
        // The address is checked again at click time; an empty result from validatedBaseURL means
        // the link is refused.
        const std::string address = core::validatedBaseURL(button->get_uri(), "");
        if (!address.empty() && openAddress) {
          openAddress(address);
        } else {
          TB_LOG_WARNING("About panel: link refused, not a web address");
        }
        return true;  // handled here: the toolkit never opens anything itself
      },
      false);
  return button;
}

}  // namespace

AboutWindow::AboutWindow(const AboutPanelOptions& options, AddressOpener openAddress) {
  set_title("About " + options.applicationName);
  set_resizable(false);
  set_hide_on_close(true);
  set_modal(false);
  add_css_class("tb-about-panel");

  // Link buttons sit in the text line without a button's padding (the rule is installed once per display).
  if (auto display = get_display(); display && !display->get_data(kLinkStyleKey)) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "window.tb-about-panel button.tb-about-link { padding: 0; min-height: 0; min-width: 0; margin: 0; }");
    Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The stored value only marks the display; the presence check above reads it.
    display->set_data(kLinkStyleKey, display->gobj());
  }

  auto escape = Gtk::ShortcutController::create();
  escape->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                             Gtk::NamedAction::create("window.close")));
  add_controller(escape);

  // A missing resource throws Glib::Error; the image is then cleared and hidden below.
  try {
    logo_.set(Gdk::Texture::create_from_resource(
        design::gtk::DesignAssets::imageResourcePath(options.iconName, kLogoSize)));
  } catch (const Glib::Error&) {
    logo_.set_from_icon_name("");  // no logo: the window shows none
  }
  logo_.set_pixel_size(kLogoSize);
  logo_.set_halign(Gtk::Align::CENTER);
  logo_.set_margin_bottom(12);
  // Shown only when a texture loaded; the icon-name fallback leaves no paintable.
  logo_.set_visible(logo_.get_storage_type() == Gtk::Image::Type::PAINTABLE);

  styleLine(name_, options.applicationName, textStyle(14, Pango::Weight::BOLD, Tone::primary), 4);
  // With applicationVersion 3.7.2 and version 41 this reads "Version 3.7.2 (41)".
  styleLine(version_, "Version " + options.applicationVersion + " (" + options.version + ")",
            textStyle(10, Pango::Weight::NORMAL, Tone::secondary), 14);
  styleLine(tagline_, options.tagline, textStyle(11, Pango::Weight::NORMAL, Tone::secondary), 8);

  linkLine_.set_halign(Gtk::Align::CENTER);
  linkLine_.set_margin_bottom(6);
  // A bullet goes before every link but the first, so n links get n − 1 separators.
  for (std::size_t i = 0; i < options.links.size(); ++i) {
    if (i > 0) {
      auto* separator = Gtk::make_managed<Gtk::Label>("  •  ");
      auto separatorStyle = textStyle(11, Pango::Weight::NORMAL, Tone::tertiary);
      separator->set_attributes(separatorStyle);
      linkLine_.append(*separator);
    }
    auto* link = makeLink(options.links[i], openAddress);
    // links_ holds raw pointers; the widgets are managed and live as long as linkLine_.
    links_.push_back(link);
    linkLine_.append(*link);
  }

  styleLine(buildChannel_, options.buildChannel, textStyle(10, Pango::Weight::NORMAL, Tone::tertiary), 0);
  styleLine(notice_, options.rightsNotice, textStyle(10, Pango::Weight::NORMAL, Tone::tertiary), 0);

  // Sets a 24-pixel margin on all four sides through member-function pointers.
  for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end})
    (column_.*margin)(24);
  column_.append(logo_);
  column_.append(name_);
  column_.append(version_);
  column_.append(tagline_);
  column_.append(linkLine_);
  column_.append(buildChannel_);
  column_.append(notice_);
  set_child(column_);
}

AboutPanel::AboutPanel(AddressOpener openAddress) : openAddress_(std::move(openAddress)) {}

AboutPanel::~AboutPanel() {
  if (dialog_) dialog_->destroy();
}

AboutWindow* AboutPanel::visibleDialog() const { return dialog_ && dialog_->get_visible() ? dialog_.get() : nullptr; }

void AboutPanel::show(Gtk::Window* parent) {
  // Closing only hides the window, so a hidden one is destroyed and built again to read the year
  // and versions anew; a visible one is just presented.
  if (!visibleDialog()) {
    if (dialog_) dialog_->destroy();
    dialog_ = std::make_unique<AboutWindow>(aboutPanelOptions(core::Bundle::main(), currentYear()), openAddress_);
    if (parent) dialog_->set_transient_for(*parent);
  }
  // present() raises the window whether it is new or already shown.
  dialog_->present();
}

}  // namespace tamberlyne::updates::gtk
