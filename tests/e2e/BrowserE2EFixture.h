#pragma once
// One browser window on the real engine, hosted in a GTK window, with two authenticating proxies (A, B) and a third
// (C) for a third slot, each with its own outgoing address so the origin can tell them apart.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FinalizationWatcher.h"
#include "OriginServer.h"
#include "SecretCanary.h"
#include "TestSupport.h"
#include "Tinyproxy.h"
#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "browser/gtk/WebKitWebEngine.h"
#include "browser/gtk/WebViewContainer.h"
#include "core/GLibMainLoop.h"
#include "proxy/AuthProxy.h"

namespace tamberlyne::e2e {

inline constexpr const char* kDirectAddress = "127.0.0.1";  // what the origin sees from a direct connection

class BrowserE2EFixture : public ::testing::Test {
 protected:
  BrowserE2EFixture();
  ~BrowserE2EFixture() override;
  void SetUp() override { ASSERT_TRUE(displayReady_) << "needs a display (run under xvfb-run)"; }
  // Closes the window and proves that every web view and network session its tabs ever had, the closed and burned
  // ones included, was freed.
  void TearDown() override;

  struct WindowOptions {
    std::vector<proxy::AuthProxy> proxies;  // empty: a local window
    browser::SessionIsolationMode isolation = browser::SessionIsolationMode::perTab;
    std::optional<std::string> userAgent;
  };
  // Opens a window with one about:blank tab, hosted and shown; a window opened before is closed first.
  browser::BrowserWindowState& openWindow(WindowOptions options);
  void closeWindow();
  browser::BrowserWindowState& window() { return *state_; }
  browser::TabModel& tab(std::size_t index) { return *state_->tabs.get().at(index); }

  // Trusts the test certificate for the origins on `session`. The engine keeps such a trust in its network process
  // only: a network process it starts again (after one it found unresponsive) no longer has it.
  void trustTestCertificate(WebKitNetworkSession* session) const;
  proxy::AuthProxy authProxy(const Tinyproxy& proxy) const;
  proxy::AuthProxy authProxy(std::uint16_t port, std::string username, std::string password) const;

  // Loads and waits (bounded) until the tab's title starts with `titlePrefix`; returns the title it ended with.
  std::string loadForTitle(browser::TabModel& tab, const std::string& url, const std::string& titlePrefix);
  // Loads and waits (bounded) until the tab shows a failure; none on time-out.
  std::optional<browser::TabNavigationFailure> loadForFailure(browser::TabModel& tab, const std::string& url);
  // The addresses the origin saw requests from since the last clear.
  std::vector<std::string> peers() const;
  // Every request both origins saw, with a failure for each that carried Authorization or Proxy-Authorization.
  std::vector<OriginRequest> expectNoCredentialsReachedTheOrigins() const;

  // Every view and session a tab of the window gets (at its opening and at each burn) is watched.
  void watchEngineObjects(browser::TabModel& tab);

  bool displayReady_ = false;
  core::GLibMainLoop loop_;
  testing::RecordingAnalyticsClient analytics_;
  testing::RecordingCrashReporter crashReporter_;
  testing::CapturingLogSink logs_;
  core::CrashReportingManager crashManager_{crashReporter_};
  testing::TempDir dir_;
  TestCertificate certificate_ = TestCertificate::generate(dir_.path() / "tls");
  OriginServer origin_{certificate_};
  OriginServer crossOrigin_{certificate_, "127.0.0.7"};  // a second site, for cross-origin parts of a page
  Tinyproxy proxyA_{dir_.path() / "proxyA", {"userA", kCanaryProxyPasswordA, "127.0.0.2"}};
  Tinyproxy proxyB_{dir_.path() / "proxyB", {"userB", kCanaryProxyPasswordB, "127.0.0.3"}};
  Tinyproxy proxyC_{dir_.path() / "proxyC", {"userC", kCanaryProxyPasswordC, "127.0.0.5"}};
  std::unique_ptr<browser::gtk::WebKitWebEngine> engine_;
  browser::SessionManager sessions_{20};
  std::shared_ptr<browser::BrowserWindowState> state_;
  std::unique_ptr<browser::gtk::WebViewContainer> container_;
  GtkWidget* gtkWindow_ = nullptr;
  testing::FinalizationWatcher finalization_;
  core::ScopedConnection tabsWatch_;
  std::vector<std::pair<std::weak_ptr<browser::TabModel>, core::ScopedConnection>> viewWatches_;
};

}  // namespace tamberlyne::e2e
