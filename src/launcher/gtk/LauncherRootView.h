#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/ScopedConnection.h"
#include "design/ThemeManager.h"
#include "design/gtk/ThemeClassBinding.h"
#include "launcher/LauncherForm.h"
#include "launcher/gtk/LauncherView.h"
#include "updates/ForceUpdateGate.h"

namespace tamberlyne::launcher::gtk {

// The launcher window's root: the branded gradient under everything, the window's palette following the theme
// manager's resolved scheme (an unsaved preview included), and on top either the form or, once the forced-update
// gate is up, the forced-update overlay in its place for good. The form's height is reported each time it changes,
// so the window can follow it; while the overlay shows nothing is reported.
class LauncherRootView : public Gtk::Box {
 public:
  using FormFactory = std::function<std::unique_ptr<LauncherForm>()>;
  // Builds the overlay; returns a widget made with Gtk::make_managed, which the root then owns.
  using OverlayFactory = std::function<Gtk::Widget*()>;
  using HeightReport = std::function<void(double height)>;

  LauncherRootView(design::ThemeManager& themeManager, updates::ForceUpdateGate& forceGate, FormFactory makeForm,
                   OverlayFactory makeOverlay, HeightReport reportHeight);
  ~LauncherRootView() override;

  // The form, or none once the overlay replaced it.
  LauncherView* form() const { return form_; }
  Gtk::Widget* overlay() const { return overlay_; }

 private:
  void showContent();
  void scheduleHeightReport();
  void reportHeight();
  void themeWindow();

  design::ThemeManager& themeManager_;
  updates::ForceUpdateGate& forceGate_;
  FormFactory makeForm_;
  OverlayFactory makeOverlay_;
  HeightReport reportHeight_;
  LauncherView* form_ = nullptr;
  Gtk::Widget* overlay_ = nullptr;
  double lastHeight_ = 0;
  std::unique_ptr<design::gtk::ThemeClassBinding> windowBinding_;
  core::ScopedConnection gateConnection_;
  core::ScopedConnection formConnection_;
  core::ScopedConnection heightIdle_;
};

}  // namespace tamberlyne::launcher::gtk
