#include "app/gtk/TamberlyneApplication.h"

#include "BundleInfo.h"
#include "app/RendererChoice.h"
#include "app/gtk/Tamberlyne.h"
#include "core/gtk/GlibExceptionHandler.h"

namespace tamberlyne::app {
namespace {

Glib::RefPtr<Gtk::Application> createApplication() {
  applyPreferredRenderer();  // before GTK draws any window
  return Gtk::Application::create(bundle::kIdentifier, Gio::Application::Flags::DEFAULT_FLAGS);
}

}  // namespace

TamberlyneApplication::TamberlyneApplication()
    : application_(createApplication()) {
  core::gtk::installGlibExceptionHandler();  // before any handler of ours can run
  application_->signal_startup().connect([this] { onStartup(); });
  application_->signal_activate().connect([this] { onActivate(); });
  application_->signal_shutdown().connect([this] { onShutdown(); });
}

TamberlyneApplication::~TamberlyneApplication() = default;

int TamberlyneApplication::run() {
  // No command-line options: argv is not forwarded.
  return application_->run();
}

void TamberlyneApplication::onStartup() {
  application_->hold();
  tamberlyne_ = std::make_unique<Tamberlyne>(application_);
}

void TamberlyneApplication::onActivate() {
  // A second launch only brings the open windows forward; the launcher is opened once, by start-up.
  for (auto* window : application_->get_windows()) {
    if (window->get_visible()) window->present();
  }
}

void TamberlyneApplication::onShutdown() {
  // Explicit teardown before static destructors run: workers are joined, windows closed.
  tamberlyne_.reset();
}

}  // namespace tamberlyne::app
