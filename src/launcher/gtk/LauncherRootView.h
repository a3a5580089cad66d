#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/ScopedConnection.h"
#include "design/ThemeManager.h"
#include "design/gtk/ThemeClassBinding.h"
#include "launcher/LauncherForm.h"
#include "launcher/gtk/LauncherView.h"

namespace tamberlyne::launcher::gtk {

// The launcher window's root: the branded gradient under everything, the window's palette following the theme
// manager's resolved scheme (an unsaved preview included; from the moment the root is in its window, shown or not),
// and on top the form. The form's height is reported each time it changes, so the window can follow it; once the
// form is discarded nothing is reported.
class LauncherRootView : public Gtk::Box {
 public:
  using FormFactory = std::function<std::unique_ptr<LauncherForm>()>;
  using HeightReport = std::function<void(double height)>;

  LauncherRootView(design::ThemeManager& themeManager, FormFactory makeForm, HeightReport reportHeight);
  ~LauncherRootView() override;

  // The form, or none once discarded.
  LauncherView* form() const { return form_; }
  // Lets the form and its view model go for good, when something else takes the window's content for the rest of
  // the run (the forced-update overlay).
  void discardForm();

 private:
  void scheduleHeightReport();
  void reportHeight();
  void themeWindow();

  design::ThemeManager& themeManager_;
  HeightReport reportHeight_;
  LauncherView* form_ = nullptr;
  double lastHeight_ = 0;
  std::unique_ptr<design::gtk::ThemeClassBinding> windowBinding_;
  core::ScopedConnection formConnection_;
  core::ScopedConnection heightIdle_;
};

}  // namespace tamberlyne::launcher::gtk
