#include "updates/gtk/AboutPanel.h"

#include "core/Bundle.h"
#include "core/EndpointsConfig.h"
#include "core/Logger.h"
#include "design/gtk/DesignAssets.h"
#include "updates/AboutPanelOptions.h"

namespace tamberlyne::updates::gtk {

AboutPanel::AboutPanel(AddressOpener openAddress) : openAddress_(std::move(openAddress)) {}

AboutPanel::~AboutPanel() {
  if (dialog_) dialog_->destroy();
}

Gtk::AboutDialog* AboutPanel::visibleDialog() const {
  return dialog_ && dialog_->get_visible() ? dialog_.get() : nullptr;
}

void AboutPanel::show(Gtk::Window* parent) {
  if (!visibleDialog()) {
    if (dialog_) dialog_->destroy();
    dialog_ = makeDialog();
    if (parent) dialog_->set_transient_for(*parent);
  }
  dialog_->present();
}

std::unique_ptr<Gtk::AboutDialog> AboutPanel::makeDialog() const {
  const auto options = aboutPanelOptions(core::Bundle::main(), currentYear());
  auto dialog = std::make_unique<Gtk::AboutDialog>();
  dialog->set_hide_on_close(true);
  dialog->set_modal(false);
  dialog->set_program_name(options.applicationName);
  dialog->set_version(options.applicationVersion + " (" + options.version + ")");
  dialog->set_comments(options.tagline + "\n" + options.buildChannel);
  dialog->set_copyright(options.rightsNotice);
  try {
    // The panel shows its logo at 128 pixels.
    dialog->set_logo(
        Gdk::Texture::create_from_resource(design::gtk::DesignAssets::imageResourcePath(options.iconName, 128)));
  } catch (const Glib::Error&) {
    dialog->set_logo_icon_name("");  // the application's own icon
  }
  // The first link is the panel's website line; the others are a credits section, where "label address" entries
  // become links and a bare label stays text.
  std::vector<Glib::ustring> others;
  for (std::size_t i = 0; i < options.links.size(); ++i) {
    const auto& link = options.links[i];
    if (i == 0) {
      if (link.address) dialog->set_website(*link.address);
      dialog->set_website_label(link.label);
    } else {
      others.push_back(link.address ? link.label + " " + *link.address : link.label);
    }
  }
  if (!others.empty()) dialog->add_credit_section("Links", others);
  dialog->signal_activate_link().connect(
      [opener = openAddress_](const std::string& uri) {
        const std::string address = core::validatedBaseURL(uri, "");
        if (!address.empty() && opener) opener(address);
        else TB_LOG_WARNING("About panel: link refused, not a web address");
        return true;  // handled here: the toolkit never opens anything itself
      },
      false);
  return dialog;
}

}  // namespace tamberlyne::updates::gtk
