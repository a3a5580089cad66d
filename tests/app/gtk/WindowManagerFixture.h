#pragma once
// Browser windows as the window manager opens them, on real widgets and the real engine, with recording telemetry,
// no pool templates, a premium list the test sets, and quit requests counted instead of carried out.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ThemedTestApplication.h"
#include "WidgetImage.h"
#include "app/gtk/WindowManager.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "chrome/gtk/BrowserRootView.h"
#include "chrome/gtk/BrowserTabStripTitlebarAccessory.h"
#include "core/ApplicationTermination.h"
#include "core/GLibMainLoop.h"
#include "updates/ForceUpdateGate.h"

namespace tamberlyne::app {

class WindowManagerFixture : protected testing::ThemedTestApplication, public ::testing::Test {
 protected:
  WindowManagerFixture() {
    core::AnalyticsManager::setClient(&analytics);
    core::CrashReportingManager::setSharedForTesting(&crashManager);
    core::setMainLoop(&loop);
    manager.setProxyProviderSources([this] { return ProxyProviderSources{templates, [this] { return premium; }}; });
    core::setApplicationTerminationHandler([this] { ++terminationRequests; });
  }
  ~WindowManagerFixture() override {
    manager.closeAllBrowserWindows();
    testing::pumpMainLoop();
    if (updateGate) updates::ForceUpdateGate::setSharedForTesting(nullptr);
    core::setApplicationTerminationHandler(nullptr);
    core::setMainLoop(nullptr);
    core::CrashReportingManager::setSharedForTesting(nullptr);
    core::AnalyticsManager::setClient(nullptr);
  }

  static launcher::LaunchRequest localRequest(std::int64_t tabs) {
    launcher::LaunchRequest request;
    request.address = "about:blank";
    request.numberOfTabs = tabs;
    return request;
  }
  chrome::gtk::BrowserRootView& root() { return *manager.browserRootViews().back(); }
  browser::BrowserWindowState& state() { return *root().state(); }
  chrome::gtk::BrowserTabsStripView& strip() {
    auto* accessory = dynamic_cast<chrome::gtk::BrowserTabStripTitlebarAccessory*>(
        manager.browserWC()->headerBar().get_title_widget());
    return accessory->strip();
  }
  // What a click on the button does, without the pointer (the button's own activation waits for an animation).
  static void click(Gtk::Widget& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
    testing::pumpMainLoop();
  }
  // Makes the shared update gate one that knows this build (3.7.2 (41)) is too old (3.8.0 required), not yet
  // blocking, until the test ends.
  updates::ForceUpdateGate& prepareForcedUpdate() {
    updateGate = std::make_unique<updates::ForceUpdateGate>();
    updates::ForceUpdateGate::setSharedForTesting(updateGate.get());
    updateGate->currentMarketing.set("3.7.2");
    updateGate->currentBuild.set(41);
    updateGate->requiredMarketing.set("3.8.0");
    updateGate->requiredBuild.set(0);
    return *updateGate;
  }
  // The same gate, blocking.
  void blockWithForcedUpdate() { prepareForcedUpdate().isBlocking.set(true); }
  void waitShown() {
    auto* window = manager.browserWC()->window();
    ASSERT_TRUE(testing::pumpUntil([&] { return window->get_mapped() && window->get_width() > 0; }));
    testing::pumpFrames(*window);
  }

  browser::SessionManager sessions{20};
  launcher::AppConfiguration configuration = launcher::AppConfiguration::production();
  testing::RecordingAnalyticsClient analytics;
  testing::RecordingCrashReporter crashReporter;
  core::CrashReportingManager crashManager{crashReporter};
  core::GLibMainLoop loop;
  testing::CapturingLogSink logs;
  struct NoTemplates final : proxy::ProxyPoolTemplateProviding {
    std::optional<proxy::ProxyPoolTemplate> templateForPool(const std::string&) override { return std::nullopt; }
  } templates;
  std::vector<proxy::AuthProxy> premium;
  std::unique_ptr<updates::ForceUpdateGate> updateGate;
  WindowManager manager;
  int terminationRequests = 0;
};

}  // namespace tamberlyne::app
