#pragma once
// The browser window's content in a window dressed as the program dresses it, on real widgets and the real engine.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ThemedTestApplication.h"
#include "WidgetImage.h"
#include "browser/gtk/WebKitWebEngine.h"
#include "chrome/BrowserMenuBuilder.h"
#include "chrome/gtk/BrowserRootView.h"
#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"
#include "core/GLibMainLoop.h"
#include "core/gtk/TamberlyneWindowController.h"
#include "design/StyleSheet.h"
#include "design/gtk/ThemeClassBinding.h"
#include "proxy/ListAuthProxyProvider.h"

namespace tamberlyne::chrome::gtk {

// The root view in a browser window dressed as the program dresses it (branded, themed, the tab strip in the title
// bar), over the real engine, with recording telemetry.
class BrowserRootViewFixture : protected testing::ThemedTestApplication, public ::testing::Test {
 protected:
  BrowserRootViewFixture() {
    core::AnalyticsManager::setClient(&analytics);
    core::CrashReportingManager::setSharedForTesting(&crashManager);
    core::setMainLoop(&loop);
  }
  ~BrowserRootViewFixture() override {
    close();
    Gtk::Settings::get_default()->property_gtk_enable_animations() = animationsBefore;
    core::setMainLoop(nullptr);
    core::CrashReportingManager::setSharedForTesting(nullptr);
    core::AnalyticsManager::setClient(nullptr);
  }

  // Opens a window of `tabs` tabs at `address`, drawing their proxies from `proxies` (none: a local window).
  void open(std::int64_t tabs, const std::string& address = "about:blank",
            proxy::ProxyType type = proxy::ProxyType::local(), std::vector<proxy::AuthProxy> proxies = {}) {
    proxy::ProxyPoolService pool;
    if (!proxies.empty())
      pool.setProvider(
          std::make_unique<proxy::ListAuthProxyProvider>(std::move(proxies), proxy::ProxyRotationType::linear));
    const auto url = *browser::Url::parse(address);
    state_ = browser::BrowserWindowState::create(
        engine, sessions, std::move(pool),
        {.proxyType = type, .initialURL = url, .crashReporting = &crashManager, .analytics = &analytics});
    for (std::int64_t i = 0; i < tabs; ++i) state_->addTab(url);
    root_ = Gtk::make_managed<BrowserRootView>(
        state_, engine, sessions, BrowserRootView::Options{BrowserMenuBuilder::currentMenu(), {1, 2, 3, 5, 10}});
    controller_ = std::make_unique<core::gtk::TamberlyneWindowController>(*root_, 1200, 780, true, 18);
    auto* window = controller_->window();
    window->add_css_class(std::string(design::StyleSheet::kBrandedClass));
    window->add_css_class("tb-browser-window");
    binding_ = std::make_unique<design::gtk::ThemeClassBinding>(*window, themeManager);
    controller_->headerBar().add_css_class("tb-titlebar-clear");
    Gtk::make_managed<BrowserTabStripTitlebarAccessory>(state_, themeManager, sessions,
                                                        themeManager.resolvedColorScheme())
        ->addTo(controller_->headerBar());
    controller_->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return window->get_mapped() && window->get_width() > 0; }));
    testing::pumpFrames(*window);
  }
  void close() {
    binding_.reset();
    controller_.reset();
    root_ = nullptr;
    state_.reset();
    testing::pumpMainLoop();
  }
  // The desktop's animation switch, put back as it was after the test.
  void setAnimations(bool on) { Gtk::Settings::get_default()->property_gtk_enable_animations() = on; }
  BrowserRootView& root() { return *root_; }
  browser::BrowserWindowState& state() { return *state_; }
  Gtk::Window& window() { return *controller_->window(); }

  const bool animationsBefore = Gtk::Settings::get_default()->property_gtk_enable_animations().get_value();
  browser::SessionManager sessions{20};
  testing::RecordingAnalyticsClient analytics;
  testing::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  core::GLibMainLoop loop;
  browser::gtk::WebKitWebEngine engine;
  std::shared_ptr<browser::BrowserWindowState> state_;
  BrowserRootView* root_ = nullptr;  // owned by the window
  std::unique_ptr<design::gtk::ThemeClassBinding> binding_;
  std::unique_ptr<core::gtk::TamberlyneWindowController> controller_;
};

}  // namespace tamberlyne::chrome::gtk
