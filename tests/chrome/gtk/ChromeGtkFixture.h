#pragma once
// What the display tests of the chrome's own drawing set up: GTK with the software renderer and the program's
// stylesheet, the shared services a window state reports to, a local window state over the fake engine, and the
// desktop's animation switch, put back as it was afterwards.
#include <gtest/gtest.h>

#include "FakeWebEngine.h"
#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "core/GLibMainLoop.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/gtk/ThemeClassBinding.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::chrome::gtk {

class ChromeGtkFixture : public ::testing::Test {
 protected:
  ChromeGtkFixture() {
    testing::ensureGtkWithSoftwareRenderer();
    design::gtk::ThemeStyleProvider::install(light, dark);
    core::AnalyticsManager::setClient(&analytics);
    core::CrashReportingManager::setSharedForTesting(&crashManager);
    core::setMainLoop(&loop);
    settings = Gtk::Settings::get_default();
    animationsBefore = settings->property_gtk_enable_animations().get_value();
    window = std::make_unique<Gtk::Window>();  // after GTK is up
  }
  ~ChromeGtkFixture() override {
    window->unset_child();
    window.reset();
    testing::pumpMainLoop();
    settings->property_gtk_enable_animations() = animationsBefore;
    core::setMainLoop(nullptr);
    core::CrashReportingManager::setSharedForTesting(nullptr);
    core::AnalyticsManager::setClient(nullptr);
  }

  std::shared_ptr<browser::BrowserWindowState> makeState() {
    return browser::BrowserWindowState::create(engine, sessions, proxy::ProxyPoolService(),
                                               {.proxyType = proxy::ProxyType::local(),
                                                .initialURL = *browser::Url::parse("about:blank"),
                                                .crashReporting = &crashManager,
                                                .analytics = &analytics});
  }
  void setAnimations(bool on) { settings->property_gtk_enable_animations() = on; }
  const design::AppTheme& theme(design::ColorScheme scheme) const {
    return scheme == design::ColorScheme::dark ? static_cast<const design::AppTheme&>(dark) : light;
  }
  // Shows the window with `child`, under the root class of `scheme`, and waits until it is drawn.
  void show(Gtk::Widget& child, design::ColorScheme scheme) {
    design::gtk::ThemeClassBinding::setSchemeClass(*window, scheme);
    if (window->get_child() != &child) window->set_child(child);
    window->present();
    EXPECT_TRUE(testing::pumpUntil([&] { return window->get_mapped() && child.get_width() > 0; }, 15000));
    testing::pumpFrames(*window, 2);
  }
  static std::string screenshotPath(const std::string& name) { return std::string(TB_SCREENSHOT_DIR) + "/" + name; }

  testing::RecordingAnalyticsClient analytics;
  testing::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  core::GLibMainLoop loop;
  testing::FakeWebEngine engine;
  browser::SessionManager sessions{20};
  design::TamberlyneLightTheme light;
  design::TamberlyneDarkTheme dark;
  Glib::RefPtr<Gtk::Settings> settings;
  bool animationsBefore = true;
  std::unique_ptr<Gtk::Window> window;
};

}  // namespace tamberlyne::chrome::gtk
