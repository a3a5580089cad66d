#pragma once
#include <gtkmm.h>

#include <memory>

#include "core/ScopedConnection.h"
#include "core/ShowableWindowController.h"

namespace tamberlyne::core::gtk {

// The one controller of every launcher and browser window: a frameless-looking window with a transparent header bar
// over its content, corners cut to a radius, hosting one root widget. Owns its window; the window is hidden, not
// destroyed, when closed, and destroyed with the controller.
//
// Placement: a window is centred (a little above the middle) in the work area of its monitor when shown and when its
// content size is applied, where the platform lets a program place windows (X11; on Wayland the compositor places
// them). A window fitted to its content is never taller than that work area.
class TamberlyneWindowController final : public ShowableWindowController {
 public:
  TamberlyneWindowController(Gtk::Widget& rootView, int width, int height, bool resizable, double cornerRadius);
  ~TamberlyneWindowController() override;

  void show() override;
  void close() override;
  void applyContentSize(double width, double height) override;
  void fitContentHeight(double height) override;
  void setChromeless(bool chromeless) override;

  Gtk::ApplicationWindow* window() const { return window_.get(); }
  Gtk::HeaderBar& headerBar() { return *headerBar_; }
  bool isResizable() const { return resizable_; }

 private:
  double titlebarHeight() const;
  // Centres a window of the given outer size in its monitor's work area; nothing before the window is on screen.
  void centre(int width, int height);
  void centreNow();  // at the window's present size

  std::unique_ptr<Gtk::ApplicationWindow> window_;
  Gtk::HeaderBar* headerBar_;  // owned by the window
  Gtk::Box* content_;          // owned by the window: clips the root widget to the window's corners
  bool resizable_;
  double cornerRadius_;
  bool centrePending_ = false;  // centre when the window next gets its size from the desktop
  core::ScopedConnection surfaceLayout_;
  core::ScopedConnection pendingCentre_;
};

}  // namespace tamberlyne::core::gtk
