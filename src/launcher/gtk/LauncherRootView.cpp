/*
 * Builds the launcher window's root box. Once the box is in a window it themes that window. It
 * builds the form from the factory, if one is given, and reports the form's natural height to the
 * caller. Height reports are gathered through one idle callback per turn of the main loop, so
 * several refreshes in a row lead to a single measurement. discardForm cuts both the refresh and
 * the idle connections before removing the form, so no queued report reaches it.
 */
#include "launcher/gtk/LauncherRootView.h"

#include "design/StyleSheet.h"

namespace tamberlyne::launcher::gtk {

LauncherRootView::LauncherRootView(design::ThemeManager& themeManager, FormFactory makeForm,
                                   HeightReport reportHeight)
    : Gtk::Box(Gtk::Orientation::VERTICAL), themeManager_(themeManager), reportHeight_(std::move(reportHeight)) {
  add_css_class("tb-launcher");
  set_hexpand(true);
  set_vexpand(true);
  // The window is themed once this root is in it, even while something else is shown in the root's place.
  property_root().signal_changed().connect([this] { themeWindow(); });
  // Without a factory the root stays empty and never reports a height.
  if (!makeForm) return;
  form_ = Gtk::make_managed<LauncherView>(makeForm());
  append(*form_);
  formConnection_ = form_->signalRefreshed().connect([this] { scheduleHeightReport(); });
  scheduleHeightReport();
}

LauncherRootView::~LauncherRootView() = default;

void LauncherRootView::themeWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  const auto& branded = design::StyleSheet::kBrandedClass;
  window->add_css_class(Glib::ustring(branded.data(), branded.size()));
  // A root moved to another window replaces its binding, which destroys the one for the earlier
  // window.
  windowBinding_ = std::make_unique<design::gtk::ThemeClassBinding>(*window, themeManager_);
}

void LauncherRootView::discardForm() {
  formConnection_.disconnect();
  heightIdle_.disconnect();
  if (form_) remove(*form_);
  form_ = nullptr;
}

void LauncherRootView::scheduleHeightReport() {
  if (heightIdle_.connected()) return;
  // After the handler that changed the form, once per turn of the main loop.
  heightIdle_ = Glib::signal_idle().connect([this] {
    reportHeight();
    return false;
  });
}

void LauncherRootView::reportHeight() {
  if (!form_ || !reportHeight_) return;
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  form_->measure(Gtk::Orientation::VERTICAL, LauncherView::kWidth, minimum, natural, minimumBaseline,
                 naturalBaseline);
  const double height = natural;
  // Only a positive, new height is passed on: natural heights of 380, 380 and 412 give two
  // reports, 380 and then 412.
  if (height <= 0 || height == lastHeight_) return;
  lastHeight_ = height;
  reportHeight_(height);
}

}  // namespace tamberlyne::launcher::gtk
