#include "launcher/gtk/LauncherRootView.h"

#include "design/StyleSheet.h"

namespace tamberlyne::launcher::gtk {

LauncherRootView::LauncherRootView(design::ThemeManager& themeManager, updates::ForceUpdateGate& forceGate,
                                   FormFactory makeForm, OverlayFactory makeOverlay, HeightReport reportHeight)
    : Gtk::Box(Gtk::Orientation::VERTICAL), themeManager_(themeManager), forceGate_(forceGate),
      makeForm_(std::move(makeForm)), makeOverlay_(std::move(makeOverlay)), reportHeight_(std::move(reportHeight)) {
  add_css_class("tb-launcher");
  set_hexpand(true);
  set_vexpand(true);
  signal_realize().connect([this] { themeWindow(); });
  gateConnection_ = forceGate_.isBlocking.observe([this](bool) { showContent(); });
  showContent();
}

LauncherRootView::~LauncherRootView() = default;

void LauncherRootView::themeWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  const auto& branded = design::StyleSheet::kBrandedClass;
  window->add_css_class(Glib::ustring(branded.data(), branded.size()));
  windowBinding_ = std::make_unique<design::gtk::ThemeClassBinding>(*window, themeManager_);
}

void LauncherRootView::showContent() {
  if (forceGate_.isBlocking.get()) {
    if (overlay_) return;
    // The gate never comes down: the form and its view model go for good.
    formConnection_.disconnect();
    heightIdle_.disconnect();
    if (form_) remove(*form_);
    form_ = nullptr;
    overlay_ = makeOverlay_ ? makeOverlay_() : nullptr;
    if (overlay_) {
      overlay_->set_hexpand(true);
      overlay_->set_vexpand(true);
      append(*overlay_);
    }
    return;
  }
  if (form_ || overlay_ || !makeForm_) return;
  form_ = Gtk::make_managed<LauncherView>(makeForm_());
  append(*form_);
  formConnection_ = form_->signalRefreshed().connect([this] { scheduleHeightReport(); });
  scheduleHeightReport();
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
  if (height <= 0 || height == lastHeight_) return;
  lastHeight_ = height;
  reportHeight_(height);
}

}  // namespace tamberlyne::launcher::gtk
