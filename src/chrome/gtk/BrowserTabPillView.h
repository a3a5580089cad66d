#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "browser/TabModel.h"
#include "chrome/TabPillLook.h"
#include "chrome/TabPillMotion.h"
#include "chrome/gtk/FrameTicker.h"
#include "chrome/gtk/ScaleFadeBin.h"
#include "core/ScopedConnection.h"
#include "design/AppTheme.h"
#include "design/gtk/TamberlyneSpinner.h"

namespace tamberlyne::chrome::gtk {

class PillIcon;
class PillCloseGlyph;

// One tab of the tab strip: a rounded pill with the tab's icon (a spinner while loading, else the site icon, else a
// placeholder), its title when wide enough, and a close button. A click on the pill selects, a click on the close
// button closes; the pill itself changes nothing. Redrawn whenever the tab publishes a change. Changes of selection
// and hover move on springs from frame to frame (at once when the desktop turns animations off); the pill asks for
// no frame while nothing moves.
//
// The pill is exactly its given width, whatever its title: that width is both its natural and its preferred size.
// The pill watches its tab weakly: the strip removes it when the tab leaves the window.
class BrowserTabPillView : public Gtk::Widget {
 public:
  using ThemeSource = std::function<const design::AppTheme&()>;

  BrowserTabPillView(const std::shared_ptr<browser::TabModel>& tab, ThemeSource theme, std::function<void()> onSelect,
                     std::function<void()> onClose);
  ~BrowserTabPillView() override;
  BrowserTabPillView(const BrowserTabPillView&) = delete;
  BrowserTabPillView& operator=(const BrowserTabPillView&) = delete;

  void setSelected(bool isSelected);
  void setWidth(double width);
  void setShowCloseButton(bool show);
  void setHovering(bool isHovering);  // what the pointer does; public for tests
  // Reads the tab and the palette again and redraws.
  void refresh();

  bool isSelected() const { return motion_.isSelected(); }
  bool isHovering() const { return motion_.isHovering(); }
  double width() const { return width_; }
  bool showsCloseButton() const { return motion_.showsCloseButton(); }
  // The look of this moment (part way while a change moves).
  TabPillLook look() const;
  const TabPillMotion& motion() const { return motion_; }
  bool isAnimating() const { return ticker_.isRunning(); }

  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& titleLabel() { return title_; }
  const ScaleFadeBin& spinnerFrame() const { return spinnerFrame_; }
  // Which icon shows now: the spinner, the site icon or the placeholder.
  enum class IconKind { spinner, favicon, placeholder };
  IconKind iconKind() const { return iconKind_; }
  // The site icon drawn now, none with the spinner or the placeholder (for tests).
  Glib::RefPtr<Gdk::Texture> shownFavicon() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  // Starts the frames when a change moves, and shows where it stands.
  void followMotion();
  // Puts the look of this moment on the parts: no new layout, only drawing.
  void applyMotion();
  // The site icon decoded, none when it does not decode.
  Glib::RefPtr<Gdk::Texture> textureOf(const std::shared_ptr<const browser::PngBytes>& favicon);

  std::weak_ptr<browser::TabModel> tab_;
  ThemeSource theme_;
  std::function<void()> onSelect_;
  std::function<void()> onClose_;
  double width_ = 240;
  TabPillMotion motion_{false, false, 240, true};
  IconKind iconKind_ = IconKind::placeholder;
  std::optional<design::Color> titleColor_;  // the title's colour as last set
  std::shared_ptr<const browser::PngBytes> decodedFavicon_;  // the bytes faviconTexture_ was decoded from
  Glib::RefPtr<Gdk::Texture> faviconTexture_;

  Gtk::Button select_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Box iconSlot_{Gtk::Orientation::HORIZONTAL};
  design::gtk::TamberlyneSpinner spinner_;
  ScaleFadeBin spinnerFrame_{spinner_};
  PillIcon* icon_;  // managed, in iconSlot_
  Gtk::Label title_;
  Gtk::Box closeSpace_;
  Gtk::Button close_;
  PillCloseGlyph* closeGlyph_;  // managed, the close button's child
  Glib::RefPtr<Gtk::EventControllerMotion> motionController_;
  std::vector<core::ScopedConnection> tabConnections_;
  FrameTicker ticker_;
};

}  // namespace tamberlyne::chrome::gtk
