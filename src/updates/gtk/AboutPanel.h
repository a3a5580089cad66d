#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

namespace tamberlyne::updates::gtk {

// The About panel: name, version and build, logo, tagline, the maker's three links and the rights notice. One panel
// at a time: asking again brings the open one to the front; a closed one is built afresh, with the current year.
// Links open only through the given opener, and only http and https addresses reach it.
class AboutPanel {
 public:
  using AddressOpener = std::function<void(const std::string&)>;

  explicit AboutPanel(AddressOpener openAddress);
  ~AboutPanel();
  AboutPanel(const AboutPanel&) = delete;
  AboutPanel& operator=(const AboutPanel&) = delete;

  void show(Gtk::Window* parent);
  // The panel on screen, if any (tests read it).
  Gtk::AboutDialog* visibleDialog() const;

 private:
  std::unique_ptr<Gtk::AboutDialog> makeDialog() const;

  AddressOpener openAddress_;
  std::unique_ptr<Gtk::AboutDialog> dialog_;
};

}  // namespace tamberlyne::updates::gtk
