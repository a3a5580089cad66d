/*
 * A single process-wide manager builds the launcher window from a branded vertical box, keeps its
 * controller, theme binding and root widget, and records the window count as a crash key. Showing
 * the launcher replaces any open one, passes the new window to `onWindowCreated`, and then updates
 * the count.
 */
#include "app/WindowManager.h"

#include "core/CrashReportingManager.h"
#include "design/gtk/ThemeClassBinding.h"

namespace tamberlyne::app {

WindowManager& WindowManager::shared() {
  // Function-local static, made on first use.
  static WindowManager manager;
  return manager;
}

void WindowManager::showLauncherWindow(design::ThemeManager& themeManager, const core::AppConfiguration&) {
  if (launcherWC_) {
    launcherWC_->close();
    // The old binding is dropped before the controller whose window it was bound to.
    launcherBinding_.reset();
    launcherWC_.reset();
  }
  auto root = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
  root->add_css_class("tb-launcher");
  auto* title = Gtk::make_managed<Gtk::Label>("Tamberlyne");
  title->set_vexpand(true);
  root->append(*title);
  // The controller gets the root box by reference; the box is kept in `launcherRoot_` below.
  launcherWC_ = std::make_unique<core::gtk::TamberlyneWindowController>(*root, 500, 530, false, 18);
  launcherWC_->window()->add_css_class("tb-branded");
  launcherWC_->headerBar().add_css_class("tb-titlebar-clear");
  launcherBinding_ = std::make_unique<design::gtk::ThemeClassBinding>(*launcherWC_->window(), themeManager);
  launcherRoot_ = std::move(root);
  // The hook runs before the window is shown, so the delegate watches it from the start.
  if (onWindowCreated) onWindowCreated(*launcherWC_->window());
  launcherWC_->show();
  core::CrashReportingManager::shared().logBreadcrumb("window_manager: launcher window shown");
  reportOpenWindowCount();
}

void WindowManager::reportOpenWindowCount() {
  std::int64_t count = 0;
  // Without a default Gtk::Application the count stays 0.
  if (auto app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
    for (auto* window : app->get_windows()) {
      // Hidden windows and transient ones such as dialogs are not counted.
      if (window->get_visible() && !window->get_transient_for()) ++count;
    }
  }
  core::CrashReportingManager::shared().setCustomValue(count, "open_window_count");
}

}  // namespace tamberlyne::app
