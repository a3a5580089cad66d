// The tab view host's deferred loads: the first load of a web view that never showed a page, and the pending
// address of a burned tab, each on the next main-loop turn; the pending address only once. Beside it in the window,
// the banner that says why a burn was refused.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>

#include "FakeWebEngine.h"
#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "browser/BrowserWindowState.h"
#include "browser/TabNavigationDelegate.h"
#include "browser/gtk/TabRefusalBanner.h"
#include "browser/gtk/WebViewContainer.h"
#include "design/StyleSheet.h"
#include "proxy/ListAuthProxyProvider.h"

namespace tamberlyne::browser::gtk {
namespace {

using testing::FakeWebView;

// The fake engine's views shown as labels, one per view, made when first asked for.
class FakeWebViewWidgets final : public WebViewWidgets {
 public:
  GtkWidget* widgetFor(const WebView& view) const override {
    auto& widget = widgets_[&view];
    if (!widget) widget = core::GObjectPtr<GtkWidget>::adoptFloating(gtk_label_new("page"));
    return widget.get();
  }

 private:
  mutable std::map<const WebView*, core::GObjectPtr<GtkWidget>> widgets_;
};

class WebViewContainerTest : public testing::TelemetryFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check()) << "needs a display (run under xvfb-run)"; }

  BrowserWindowState& open(bool proxied) {
    proxy::ProxyPoolService pool;
    if (proxied) {
      std::vector<proxy::AuthProxy> proxies{{core::Uuid::random(), "127.0.0.1", 1001, "a", "pa"},
                                            {core::Uuid::random(), "127.0.0.1", 1002, "b", "pb"}};
      pool.setProvider(std::make_unique<proxy::ListAuthProxyProvider>(proxies, proxy::ProxyRotationType::linear));
    }
    state = BrowserWindowState::create(
        engine, sessions, std::move(pool),
        {.proxyType = proxied ? proxy::ProxyType::proxy(proxy::ProxySource::custom()) : proxy::ProxyType::local(),
         .initialURL = *Url::parse("about:blank"),
         .crashReporting = &crashManager,
         .analytics = &analytics});
    return *state;
  }
  void host() {
    container = std::make_unique<WebViewContainer>(widgets, state, [this](const Url& url) { opened.push_back(url); });
  }
  FakeWebView& viewOf(TabModel& tab) { return dynamic_cast<FakeWebView&>(tab.webView()); }

  GtkWidget* shown() const { return gtk_stack_get_visible_child(GTK_STACK(container->widget())); }

  testing::FakeWebEngine engine;
  FakeWebViewWidgets widgets;
  SessionManager sessions{20};
  std::shared_ptr<BrowserWindowState> state;
  std::unique_ptr<WebViewContainer> container;
  std::vector<Url> opened;
};

TEST_F(WebViewContainerTest, InitialLoadRunsOnTheNextTurnWhenTheViewShowsNoPageAndOnEveryShowing) {
  auto& window = open(false);
  TabModel* first = window.addTab(Url::parse("https://a.example/"));
  TabModel* second = window.addTab(Url::parse("https://b.example/"));
  host();
  ASSERT_EQ(viewOf(*second).loads.size(), 1u);  // the tab's own load on construction
  loop.runUntilIdle();
  EXPECT_EQ(viewOf(*second).loads.size(), 2u);  // the shown tab's view has no page yet

  window.selectedTabID.set(first->id());
  EXPECT_EQ(viewOf(*first).loads.size(), 1u);  // deferred, not inside the showing
  loop.runUntilIdle();
  ASSERT_EQ(viewOf(*first).loads.size(), 2u);
  EXPECT_EQ(viewOf(*first).loads.back().absoluteString(), "https://a.example/");

  viewOf(*second).setURL("https://elsewhere.example/");
  window.selectedTabID.set(second->id());
  loop.runUntilIdle();
  EXPECT_EQ(viewOf(*second).loads.size(), 2u);  // a view with a page gets no initial load, whatever the text says
}

TEST_F(WebViewContainerTest, APendingAddressAfterABurnIsLoadedOnceIntoTheNewView) {
  auto& window = open(true);
  TabModel* burned = window.addTab(Url::parse("https://a.example/"));
  TabModel* other = window.addTab(Url::parse("https://b.example/"));
  window.selectedTabID.set(burned->id());
  host();
  loop.runUntilIdle();
  viewOf(*burned).setURL("https://a.example/");

  window.burnProxyAndReload(burned->id());
  FakeWebView& fresh = viewOf(*burned);
  EXPECT_FALSE(burned->pendingURL().has_value());  // taken at once by the container
  EXPECT_TRUE(fresh.loads.empty());                 // loaded on the next turn
  burned->addressText.set("https://typed.example/");  // the taken address is loaded, not the text of that moment
  loop.runUntilIdle();
  ASSERT_EQ(fresh.loads.size(), 1u);
  EXPECT_EQ(fresh.loads.front().absoluteString(), "https://a.example/");

  fresh.setURL("https://a.example/");
  window.selectedTabID.set(other->id());
  window.selectedTabID.set(burned->id());
  loop.runUntilIdle();
  EXPECT_EQ(fresh.loads.size(), 1u);
}

TEST_F(WebViewContainerTest, ShowsTheSelectedTabsWidgetFromTheEngineAndSwapsItOnABurn) {
  auto& window = open(true);
  TabModel* first = window.addTab(Url::parse("https://a.example/"));
  TabModel* second = window.addTab(Url::parse("https://b.example/"));
  host();
  EXPECT_EQ(shown(), widgets.widgetFor(second->webView()));
  EXPECT_EQ(container->hostedWidget(first->id()), widgets.widgetFor(first->webView()));
  window.selectedTabID.set(first->id());
  EXPECT_EQ(shown(), widgets.widgetFor(first->webView()));

  GtkWidget* before = widgets.widgetFor(first->webView());
  window.burnProxyAndReload(first->id());
  GtkWidget* after = widgets.widgetFor(first->webView());
  ASSERT_NE(after, before);
  EXPECT_EQ(shown(), after);
  EXPECT_EQ(container->hostedWidget(first->id()), after);
  EXPECT_EQ(gtk_widget_get_parent(before), nullptr);  // the burned view's widget left the stack
}

// A burn whose new proxy's path cannot open: the window keeps showing the tab's page and says the burn failed.
TEST_F(WebViewContainerTest, ARefusedBurnKeepsTheShownViewAndTheWindowSaysWhy) {
  testing::gtkTestApplication();  // the banner is a gtkmm widget
  auto& window = open(true);
  TabModel* tab = window.addTab(Url::parse("https://a.example/"));
  host();
  Gtk::Window shell;
  Gtk::Box column(Gtk::Orientation::VERTICAL);
  TabRefusalBanner banner(state);
  column.append(banner);
  gtk_box_append(column.gobj(), container->widget());
  shell.set_child(column);
  shell.present();
  ASSERT_TRUE(testing::pumpUntil([&] { return shell.get_mapped(); }));
  GtkWidget* before = shown();
  EXPECT_FALSE(banner.get_mapped());

  engine.proxyPathsFail = true;
  window.burnProxyAndReload(tab->id());
  testing::pumpMainLoop();
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(shown(), widgets.widgetFor(tab->webView()));
  EXPECT_EQ(banner.text(), "Burn failed: no proxies available");
  EXPECT_TRUE(banner.get_mapped());
  EXPECT_TRUE(banner.get_reveal_child());

  window.selectTab(0);  // the next action in the window takes the words away
  EXPECT_FALSE(banner.get_reveal_child());
  column.remove(banner);
  gtk_box_remove(column.gobj(), container->widget());
  shell.unset_child();
  shell.hide();
  testing::pumpMainLoop();
}

// The palette is the window's root class; every view hears it, the ones that come later (a new tab, a burn's new
// view) as they are hosted.
TEST_F(WebViewContainerTest, EveryViewIsToldThePaletteOfTheWindowItIsIn) {
  auto& window = open(true);
  TabModel* first = window.addTab(Url::parse("https://a.example/"));
  host();
  EXPECT_EQ(viewOf(*first).inDarkPalette, false) << "outside a window";
  const std::string light(design::StyleSheet::kLightClass), dark(design::StyleSheet::kDarkClass);
  auto paint = [&](GtkWidget* shell, const std::string& on, const std::string& off) {
    gtk_widget_remove_css_class(shell, off.c_str());
    gtk_widget_add_css_class(shell, on.c_str());
  };
  GtkWidget* shell = gtk_window_new();
  paint(shell, dark, light);
  gtk_window_set_child(GTK_WINDOW(shell), container->widget());
  EXPECT_EQ(viewOf(*first).inDarkPalette, true) << "put into a dark window";

  paint(shell, light, dark);
  EXPECT_EQ(viewOf(*first).inDarkPalette, false);
  paint(shell, dark, light);
  EXPECT_EQ(viewOf(*first).inDarkPalette, true);
  TabModel* second = window.addTab(Url::parse("https://b.example/"));
  EXPECT_EQ(viewOf(*second).inDarkPalette, true) << "a new tab";
  window.burnProxyAndReload(first->id());
  EXPECT_EQ(viewOf(*first).inDarkPalette, true) << "a burn's new view";

  paint(shell, light, dark);
  EXPECT_EQ(viewOf(*first).inDarkPalette, false);
  EXPECT_EQ(viewOf(*second).inDarkPalette, false);
  paint(shell, dark, light);
  gtk_window_set_child(GTK_WINDOW(shell), nullptr);
  EXPECT_EQ(viewOf(*second).inDarkPalette, false) << "out of the window again";
  gtk_window_destroy(GTK_WINDOW(shell));
}

TEST_F(WebViewContainerTest, TheShownTabsNewWindowRequestsGoToTheContainersCallback) {
  auto& window = open(false);
  TabModel* tab = window.addTab(Url::parse("https://a.example/"));
  host();
  ASSERT_TRUE(tab->navigationDelegate().onOpenInNewTab());
  tab->navigationDelegate().onOpenInNewTab()(*Url::parse("https://popup.example/"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().absoluteString(), "https://popup.example/");
}

}  // namespace
}  // namespace tamberlyne::browser::gtk
