#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamberlyne::updates {
struct AboutPanelOptions;
}

namespace tamberlyne::updates::gtk {

// The About panel's window, laid out as the desktop's standard About panel of a Mac program: the logo, the name, the
// version with the build, then the centred credits on the same page: the tagline, the maker's links "Website",
// "Support" and "Twitter" in one line, the build channel and the rights notice. (GTK's own About dialog keeps every
// link but the website on a separate "Credits" page.) Escape closes it.
class AboutWindow : public Gtk::Window {
 public:
  using AddressOpener = std::function<void(const std::string&)>;

  AboutWindow(const AboutPanelOptions& options, AddressOpener openAddress);

  Gtk::Image& logo() { return logo_; }
  Gtk::Label& name() { return name_; }
  Gtk::Label& version() { return version_; }
  Gtk::Label& tagline() { return tagline_; }
  // One widget per link, in order: a link button when the link has an address, else a plain label.
  const std::vector<Gtk::Widget*>& links() const { return links_; }
  Gtk::Label& buildChannel() { return buildChannel_; }
  Gtk::Label& rightsNotice() { return notice_; }

 private:
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  Gtk::Image logo_;
  Gtk::Label name_;
  Gtk::Label version_;
  Gtk::Label tagline_;
  Gtk::Box linkLine_{Gtk::Orientation::HORIZONTAL};
  std::vector<Gtk::Widget*> links_;  // owned by linkLine_
  Gtk::Label buildChannel_;
  Gtk::Label notice_;
};

// The About panel: one at a time: asking again brings the open one to the front; a closed one is built afresh, with
// the current year and versions. Links open only through the given opener, and only http and https addresses reach
// it.
class AboutPanel {
 public:
  using AddressOpener = AboutWindow::AddressOpener;

  explicit AboutPanel(AddressOpener openAddress);
  ~AboutPanel();
  AboutPanel(const AboutPanel&) = delete;
  AboutPanel& operator=(const AboutPanel&) = delete;

  void show(Gtk::Window* parent);
  // The panel on screen, if any (tests read it).
  AboutWindow* visibleDialog() const;

 private:
  AddressOpener openAddress_;
  std::unique_ptr<AboutWindow> dialog_;
};

}  // namespace tamberlyne::updates::gtk
