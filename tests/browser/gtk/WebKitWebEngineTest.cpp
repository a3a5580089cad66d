// The engine gives the widget of each web view it made, and of no other; its views and sessions are freed once let
// go of, also after the engine.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "FakeWebEngine.h"
#include "FinalizationWatcher.h"
#include "browser/gtk/WebKitWebEngine.h"
#include "browser/gtk/WebKitWebViewAdapter.h"

namespace tamberlyne::browser::gtk {
namespace {

class WebKitWebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check()) << "needs a display (run under xvfb-run)"; }
  // Every view the test makes, and its session, must be gone by the end of the test.
  std::unique_ptr<WebView> watched(std::unique_ptr<WebView> view) {
    auto& adapter = dynamic_cast<WebKitWebViewAdapter&>(*view);
    finalization.assertObjectIsDeletedWhenTestFinishes(adapter.webKitView(), "a web view");
    finalization.assertObjectIsDeletedWhenTestFinishes(adapter.store()->session(), "a network session");
    return view;
  }
  void TearDown() override { finalization.expectAllDeleted(); }

  testing::FinalizationWatcher finalization;
};

TEST_F(WebKitWebEngineTest, GivesTheWidgetOfEachViewItMade) {
  WebKitWebEngine engine;
  auto store = engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt);
  auto first = watched(engine.makeWebView(store, {}));
  auto second = watched(engine.makeWebView(store, {}));
  // The raw WebKit view, reached through the adapter only to compare.
  EXPECT_EQ(engine.widgetFor(*first), GTK_WIDGET(dynamic_cast<WebKitWebViewAdapter&>(*first).webKitView()));
  EXPECT_EQ(engine.widgetFor(*second), GTK_WIDGET(dynamic_cast<WebKitWebViewAdapter&>(*second).webKitView()));
  EXPECT_NE(engine.widgetFor(*first), engine.widgetFor(*second));

  // Another engine's view, or a view of the same type made by another engine of this kind, has no widget here.
  testing::FakeWebEngine fakes;
  auto foreign = fakes.makeWebView(fakes.makeWebsiteDataStore(core::Uuid::random(), std::nullopt), {});
  EXPECT_EQ(engine.widgetFor(*foreign), nullptr);
  WebKitWebEngine other;
  auto others = watched(other.makeWebView(other.makeWebsiteDataStore(core::Uuid::random(), std::nullopt), {}));
  EXPECT_EQ(engine.widgetFor(*others), nullptr);
  EXPECT_NE(other.widgetFor(*others), nullptr);
}

TEST_F(WebKitWebEngineTest, AViewMayOutliveItsEngine) {
  std::unique_ptr<WebView> view;
  {
    WebKitWebEngine engine;
    view = watched(engine.makeWebView(engine.makeWebsiteDataStore(core::Uuid::random(), std::nullopt), {}));
    ASSERT_NE(engine.widgetFor(*view), nullptr);
  }
  view.reset();  // takes itself off a list that is gone: nothing to do, nothing touched
}

}  // namespace
}  // namespace tamberlyne::browser::gtk
