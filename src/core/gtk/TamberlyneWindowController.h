#pragma once
#include <gtkmm.h>

#include <memory>

#include "core/ShowableWindowController.h"

namespace tamberlyne::core::gtk {

// The window of every controller. Besides its child it can draw a scrim over the background of what lies above the
// child (the header bar, and the menu bar where there is one). It lies under their controls, as a sheet over the
// window's background would: the pills, the window buttons and the menus stay as they are and keep their input while
// the child is blocked.
class TamberlyneWindow final : public Gtk::ApplicationWindow {
 public:
  explicit TamberlyneWindow(double cornerRadius) : cornerRadius_(cornerRadius) {}

  // Black at `opacity` over the title bar's background; 0 draws none.
  void setTitlebarScrim(double opacity);
  double titlebarScrim() const { return titlebarScrim_; }

 private:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void drawTitlebarScrim(const Glib::RefPtr<Gtk::Snapshot>& snapshot);
  bool hasRoundedCorners() const;

  double cornerRadius_;
  double titlebarScrim_ = 0;
};

// The one controller of every launcher and browser window: a frameless-looking window with a transparent header bar
// over its content, corners cut to a radius, hosting one root widget. Owns its window; the window is hidden, not
// destroyed, when closed, and destroyed with the controller. The header bar shows no title (the window's title names
// it in window lists and to screen readers), and the window moves by dragging its background as well as its header
// bar.
//
// Placement is the desktop's: GTK 4 gives a program no way to place its windows (a window moved behind the toolkit's
// back on X11 stopped taking pointer input). A window fitted to its content is never taller than its monitor's work
// area.
class TamberlyneWindowController final : public ShowableWindowController {
 public:
  TamberlyneWindowController(Gtk::Widget& rootView, int width, int height, bool resizable, double cornerRadius);
  ~TamberlyneWindowController() override;

  void show() override;
  void close() override;
  void applyContentSize(double width, double height) override;
  void fitContentHeight(double height) override;
  void setChromeless(bool chromeless) override;

  TamberlyneWindow* window() const { return window_.get(); }
  Gtk::HeaderBar& headerBar() { return *headerBar_; }
  bool isResizable() const { return resizable_; }

 private:
  double titlebarHeight() const;

  std::unique_ptr<TamberlyneWindow> window_;
  Gtk::HeaderBar* headerBar_;  // owned by the window
  Gtk::Box* content_;          // owned by the window: clips the root widget to the window's corners
  bool resizable_;
};

}  // namespace tamberlyne::core::gtk
