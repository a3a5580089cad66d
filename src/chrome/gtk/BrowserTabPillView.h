#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "browser/TabModel.h"
#include "chrome/TabPillLook.h"
#include "core/ScopedConnection.h"
#include "design/AppTheme.h"
#include "design/gtk/TamberlyneSpinner.h"

namespace tamberlyne::chrome::gtk {

class PillIcon;
class PillCloseGlyph;

// One tab of the tab strip: a rounded pill with the tab's icon (a spinner while loading, else the site icon, else a
// placeholder), its title when wide enough, and a close button. A click on the pill selects, a click on the close
// button closes; the pill itself changes nothing. Redrawn whenever the tab publishes a change.
//
// The pill watches its tab weakly: the strip removes it when the tab leaves the window.
class BrowserTabPillView : public Gtk::Overlay {
 public:
  using ThemeSource = std::function<const design::AppTheme&()>;

  BrowserTabPillView(const std::shared_ptr<browser::TabModel>& tab, ThemeSource theme, std::function<void()> onSelect,
                     std::function<void()> onClose);
  ~BrowserTabPillView() override;

  void setSelected(bool isSelected);
  void setWidth(double width);
  void setShowCloseButton(bool show);
  void setHovering(bool isHovering);  // what the pointer does; public for tests
  // Reads the tab and the palette again and redraws.
  void refresh();

  bool isSelected() const { return isSelected_; }
  bool isHovering() const { return isHovering_; }
  double width() const { return width_; }
  bool showsCloseButton() const;
  TabPillLook look() const;

  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& titleLabel() { return title_; }
  // Which icon shows now: the spinner, the site icon or the placeholder.
  enum class IconKind { spinner, favicon, placeholder };
  IconKind iconKind() const { return iconKind_; }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  std::weak_ptr<browser::TabModel> tab_;
  ThemeSource theme_;
  std::function<void()> onSelect_;
  std::function<void()> onClose_;
  bool isSelected_ = false;
  bool isHovering_ = false;
  bool showCloseButton_ = true;
  double width_ = 240;
  IconKind iconKind_ = IconKind::placeholder;
  std::optional<design::Color> titleColor_;  // the title's colour as last set

  Gtk::Button select_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Box iconSlot_{Gtk::Orientation::HORIZONTAL};
  design::gtk::TamberlyneSpinner spinner_;
  PillIcon* icon_;  // managed, in iconSlot_
  Gtk::Label title_;
  Gtk::Box closeSpace_;
  Gtk::Button close_;
  PillCloseGlyph* closeGlyph_;  // managed, the close button's child
  Glib::RefPtr<Gtk::EventControllerMotion> motion_;
  std::vector<core::ScopedConnection> tabConnections_;
};

}  // namespace tamberlyne::chrome::gtk
