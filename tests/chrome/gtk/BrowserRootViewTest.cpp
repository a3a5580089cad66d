// The browser window's content on real widgets and the real engine: the address bar drives the selected tab, the
// error page covers a failed load and "Try Again" reloads, a new failure's page cross-fades over the shown one, and
// the active window follows the window the content is in; screenshots of each for review.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "BrowserRootViewFixture.h"
#include "PageServer.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "browser/gtk/NavigationErrorView.h"

namespace tamberlyne::chrome::gtk {
namespace {

// An error page as the window draws it: its headline and its opacity.
struct DrawnPage {
  std::string title;
  double opacity = 0;
  bool operator==(const DrawnPage&) const = default;
};
using DrawnPages = std::vector<DrawnPage>;

// The error pages drawn under `widget` (at any opacity), in drawing order: the last one in front.
void collectDrawnPages(Gtk::Widget& widget, DrawnPages& pages) {
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (!child->is_drawable()) continue;
    if (auto* page = dynamic_cast<browser::gtk::NavigationErrorView*>(child)) {
      pages.push_back({page->title().get_text(), page->get_opacity()});
    } else {
      collectDrawnPages(*child, pages);
    }
  }
}
DrawnPages drawnPages(Gtk::Widget& widget) {
  DrawnPages pages;
  collectDrawnPages(widget, pages);
  return pages;
}
std::ostream& operator<<(std::ostream& out, const DrawnPage& page) {
  return out << "\"" << page.title << "\" at " << page.opacity;
}

browser::TabNavigationFailure failure(browser::NavigationFailureKind kind, const std::string& host) {
  return {kind, browser::Url::parse("http://" + host + "/"), "WebKitNetworkError", 1};
}

class BrowserRootViewTest : public BrowserRootViewFixture {
 protected:
  browser::TabModel& waitForFailure(browser::TabModel& tab) {
    EXPECT_TRUE(testing::pumpUntil([&] { return tab.navigationFailure.get().has_value(); }, 30000));
    testing::pumpFrames(window(), 2);
    return tab;
  }
  // A window of one tab in `mode`, with the desktop's animations on; its tab.
  browser::TabModel& openAnimated(design::AppearanceMode mode) {
    themeManager.commitMode(mode);
    setAnimations(true);
    open(1);
    return *state().selectedTab();
  }
};

TEST_F(BrowserRootViewTest, ReturnLoadsTheAddressAndARefusedConnectionShowsTheErrorPageUntilTryAgain) {
  open(1);
  auto& tab = *state().selectedTab();
  auto& bar = root().chrome().addressBar();
  const testing::RefusingPort refusing;
  const std::string address = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  bar.entry().set_text(address);
  g_signal_emit_by_name(bar.entry().gobj(), "activate");  // Return
  EXPECT_EQ(tab.addressText.get(), address);
  waitForFailure(tab);
  ASSERT_TRUE(root().showsErrorPage());
  EXPECT_EQ(root().errorView().title().get_text(), "This site can't be reached");
  EXPECT_EQ(root().errorView().message().get_text(), "127.0.0.1 refused the connection.");
  EXPECT_EQ(root().errorView().suggestion().get_text(), "Check your internet connection, then try again.");
  EXPECT_TRUE(root().errorView().diagnosticCode().get_selectable());

  // What the button shows at each change of the tab's loading state, right after the page has taken it.
  struct Seen {
    bool loading;
    std::string title;
    bool sensitive;
  };
  std::vector<Seen> seen;
  auto& button = root().errorView().retryButton();
  auto watch = tab.isLoading.observe([&](bool value) {
    seen.push_back({value, button.title(), button.is_sensitive()});
  });
  g_signal_emit_by_name(button.gobj(), "clicked");
  ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty() && seen.front().loading; }, 10000)) << "Try Again reloads";
  EXPECT_EQ(seen.front().title, "Loading…");
  EXPECT_FALSE(seen.front().sensitive) << "disabled while the tab reloads";
  ASSERT_TRUE(testing::pumpUntil([&] { return !seen.back().loading; }, 10000));
  EXPECT_EQ(seen.back().title, "Try Again");
  EXPECT_TRUE(seen.back().sensitive);
}

TEST_F(BrowserRootViewTest, AFailureReleasesFocusOnlyFromInsideThePage) {
  open(1);
  auto* window = &this->window();
  auto& tab = *state().selectedTab();
  GtkWidget* page = root().webViewContainer().hostedWidget(tab.id());
  ASSERT_NE(page, nullptr);
  const testing::RefusingPort refusing;
  const std::string failing = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";

  // Focus in the address bar stays there.
  auto& entry = root().chrome().addressBar().entry();
  entry.grab_focus();
  tab.load(*browser::Url::parse(failing));
  waitForFailure(tab);
  ASSERT_NE(window->get_focus(), nullptr);
  EXPECT_TRUE(gtk_widget_is_ancestor(window->get_focus()->gobj(), GTK_WIDGET(entry.gobj())) ||
              window->get_focus() == &entry);

  // Focus inside the page is released when a new failure arrives.
  tab.clearFailure();
  gtk_widget_grab_focus(page);
  ASSERT_TRUE(window->get_focus() && (window->get_focus()->gobj() == page ||
                                      gtk_widget_is_ancestor(window->get_focus()->gobj(), page)));
  tab.load(*browser::Url::parse(failing));
  waitForFailure(tab);
  EXPECT_EQ(window->get_focus(), nullptr);
}

TEST_F(BrowserRootViewTest, ADeadProxyShowsTheProxyErrorPage) {
  const testing::RefusingPort deadProxy;
  open(1, "http://origin.invalid/",
       proxy::ProxyType::proxy(proxy::ProxySource::premium(proxy::VPNType::vpn1, proxy::RegionType::us)),
       {proxy::AuthProxy{core::Uuid::random(), "127.0.0.1", deadProxy.port(), "user", "pass"}});
  EXPECT_EQ(root().chrome().badge().label().get_text(), "Premium");
  waitForFailure(*state().selectedTab());
  ASSERT_TRUE(root().showsErrorPage());
  EXPECT_EQ(root().errorView().title().get_text(), "Couldn't connect through the proxy");
  EXPECT_EQ(root().errorView().suggestion().get_text(),
            "You're browsing through a proxy. If this keeps happening, try Burn IP and Reload.");
}

TEST_F(BrowserRootViewTest, ThreeTabsOneFailingInLightAndDark) {
  const testing::RefusingPort refusing;
  const std::string failing = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    themeManager.commitMode(mode);
    open(3);
    auto& tab = *state().tabs.get()[1];
    state().selectedTabID.set(tab.id());
    tab.load(*browser::Url::parse(failing));
    waitForFailure(tab);
    ASSERT_TRUE(testing::pumpUntil([&] { return root().errorView().get_mapped(); }));
    testing::pumpFrames(window(), 15);  // past the fade
    const testing::WidgetImage image(window());
    EXPECT_TRUE(image.savePng(std::string(TB_SCREENSHOT_DIR) + "/browser-window-error-" +
                              std::string(toString(mode)) + ".png"));
    close();
  }
}

// A new failure over a shown one: the new page fades in over the old one, which stays beneath as it was until
// covered, then goes (the two opaque pages drawn so are their cross-fade); clearing fades the page out. With the
// desktop's animations off each change is at once.
TEST_F(BrowserRootViewTest, ANewFailureCrossFadesOverTheShownPageAndWithAnimationsOffChangesAtOnce) {
  using Kind = browser::NavigationFailureKind;
  const std::string reached = "This site can't be reached", slow = "This site took too long to respond";
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    SCOPED_TRACE(toString(mode));
    auto& tab = openAnimated(mode);
    tab.presentFailure(failure(Kind::cannotConnect, "first.example"));
    ASSERT_TRUE(testing::pumpUntil([&] { return drawnPages(root()) == DrawnPages{{reached, 1}}; }, 15000));

    // What every frame of the change draws, and a picture of the window's last drawing taken half way through.
    std::vector<DrawnPages> frames;
    std::optional<testing::WidgetImage> halfWay;
    const auto tick = root().add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
      frames.push_back(drawnPages(root()));
      const auto& pages = frames.back();
      if (!halfWay && pages.size() == 2 && pages[1].opacity > 0.1 && pages[1].opacity < 0.9) {
        testing::WidgetImage image(window(), testing::WidgetImage::LastDrawing{});
        if (image.failure().empty()) halfWay = image;
      }
      return true;
    });
    tab.presentFailure(failure(Kind::timedOut, "second.example"));
    ASSERT_TRUE(testing::pumpUntil([&] { return drawnPages(root()) == DrawnPages{{slow, 1}}; }, 15000))
        << "only the new page stays";
    root().remove_tick_callback(tick);
    if (halfWay) {
      EXPECT_TRUE(halfWay->savePng(std::string(TB_SCREENSHOT_DIR) + "/browser-window-error-cross-fade-" +
                                   std::string(toString(mode)) + ".png"));
    }
    ASSERT_FALSE(frames.empty());
    const auto crossFading = [&](const DrawnPages& pages) {
      return pages.size() == 2 && pages[0] == DrawnPage{reached, 1} && pages[1].title == slow &&
             pages[1].opacity > 0 && pages[1].opacity < 1;
    };
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), crossFading))
        << "no frame drew the new page half faded in over the old; first frame: "
        << ::testing::PrintToString(frames.front());
    double before = 0;
    for (const auto& pages : frames) {
      ASSERT_FALSE(pages.empty()) << "a page is drawn all along";
      EXPECT_EQ(pages.back().title, slow) << "the new page is in front from the first frame";
      EXPECT_GE(pages.back().opacity, before) << "and only grows";
      before = pages.back().opacity;
    }
    EXPECT_TRUE(root().showsErrorPage());
    EXPECT_EQ(root().errorView().title().get_text().raw(), slow);

    // Clearing fades the page out.
    frames.clear();
    const auto fadeOut = root().add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
      frames.push_back(drawnPages(root()));
      return true;
    });
    tab.clearFailure();
    EXPECT_FALSE(root().showsErrorPage());
    ASSERT_TRUE(testing::pumpUntil([&] { return drawnPages(root()).empty(); }, 15000));
    root().remove_tick_callback(fadeOut);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const DrawnPages& pages) {
      return pages.size() == 1 && pages[0].title == slow && pages[0].opacity > 0 && pages[0].opacity < 1;
    })) << "no frame drew the page fading out";

    // Animations off: each change is drawn so at once.
    setAnimations(false);
    tab.presentFailure(failure(Kind::cannotConnect, "first.example"));
    EXPECT_EQ(drawnPages(root()), (DrawnPages{{reached, 1}}));
    tab.presentFailure(failure(Kind::tooManyRedirects, "third.example"));
    EXPECT_EQ(drawnPages(root()), (DrawnPages{{"This page isn't working", 1}}));
    // The focus on the outgoing page's Try Again moves to the incoming page's.
    root().errorView().retryButton().grab_focus();
    ASSERT_EQ(window().get_focus(), &root().errorView().retryButton());
    tab.presentFailure(failure(Kind::cannotConnect, "first.example"));
    EXPECT_EQ(window().get_focus(), &root().errorView().retryButton()) << "the focus was lost with the old page";
    tab.clearFailure();
    EXPECT_EQ(drawnPages(root()), DrawnPages{});
    close();
  }
}

// Failures that follow one another faster than the fade: a third comes while the second is still fading in over the
// first, and a fourth while the third is. Whatever is drawn over the page when a failure comes stays drawn beneath
// its page until it is covered, so in no frame does the loaded page (a loud green, plain in either palette) show
// through the error pages: what the window draws at a corner of the page area, where the pages show only their
// background, stays as the first page drew it.
TEST_F(BrowserRootViewTest, AFailureWhileTheLastIsStillFadingInNeverLetsThePageShowThrough) {
  using Kind = browser::NavigationFailureKind;
  const std::string reached = "This site can't be reached", slow = "This site took too long to respond",
                    broken = "This page isn't working";
  const PageServer pages{{{"/loud", "<!doctype html><html><body style=\"background:#00c000\"></body></html>"}}};
  for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
    SCOPED_TRACE(toString(mode));
    auto& tab = openAnimated(mode);
    GtkWidget* page = root().webViewContainer().hostedWidget(tab.id());
    ASSERT_NE(page, nullptr);
    const auto corner = [&](const testing::WidgetImage& image) {
      const auto area = image.pixelsWithin(testing::boundsIn(*Glib::wrap(page), window()));
      return image.pixel(area.get_x() + area.get_width() - 20, area.get_y() + area.get_height() - 20);
    };
    tab.load(*browser::Url::parse(pages.url("/loud")));
    ASSERT_TRUE(testing::pumpUntil(
        [&] {
          const auto p = corner(testing::WidgetImage(window()));
          return p.g > 150 && p.r < 60 && p.b < 60;
        },
        20000))
        << "the page was never drawn";

    tab.presentFailure(failure(Kind::cannotConnect, "first.example"));
    ASSERT_TRUE(testing::pumpUntil([&] { return drawnPages(root()).size() == 1 && !root().errorOverlay().isFading(); },
                                   15000));
    testing::pumpFrames(window(), 2);
    const testing::Rgba8 covered = corner(testing::WidgetImage(window()));

    // What the window drew at the corner in every frame from here on, and a picture of the last page half way in.
    std::vector<testing::Rgba8> frames;
    std::optional<testing::WidgetImage> halfWay;
    const auto tick = root().add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
      testing::WidgetImage image(window(), testing::WidgetImage::LastDrawing{});
      if (!image.failure().empty()) return true;
      frames.push_back(corner(image));
      const auto drawn = drawnPages(root());
      if (!halfWay && drawn.size() == 2 && drawn[1].title == reached && drawn[1].opacity > 0.3 &&
          drawn[1].opacity < 0.7)
        halfWay = image;
      return true;
    });
    // Each failure comes as soon as the page of the one before is drawn part way in.
    const std::pair<browser::TabNavigationFailure, std::string> following[] = {
        {failure(Kind::timedOut, "second.example"), slow},
        {failure(Kind::tooManyRedirects, "third.example"), broken},
        {failure(Kind::cannotConnect, "fourth.example"), reached},
    };
    for (std::size_t i = 0; i < std::size(following); ++i) {
      const auto& [next, title] = following[i];
      SCOPED_TRACE(title);
      tab.presentFailure(next);
      if (i + 1 == std::size(following)) break;
      ASSERT_TRUE(testing::pumpUntil(
          [&] {
            const auto drawn = drawnPages(root());
            return drawn.size() == 2 && drawn[1].title == title && drawn[1].opacity > 0 && drawn[1].opacity < 1;
          },
          15000))
          << "never drawn part way in";
    }
    ASSERT_TRUE(testing::pumpUntil([&] { return drawnPages(root()) == DrawnPages{{reached, 1}}; }, 15000))
        << "only the last page stays";
    testing::pumpFrames(window(), 2);
    root().remove_tick_callback(tick);
    if (halfWay) {
      EXPECT_TRUE(halfWay->savePng(std::string(TB_SCREENSHOT_DIR) + "/browser-window-error-failures-in-quick-succession-" +
                                   std::string(toString(mode)) + ".png"));
    }

    ASSERT_GE(frames.size(), 2u);
    const auto off = [&](const testing::Rgba8& p) {
      return std::max({std::abs(p.r - covered.r), std::abs(p.g - covered.g), std::abs(p.b - covered.b)});
    };
    std::size_t worst = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
      if (off(frames[i]) > off(frames[worst])) worst = i;
    EXPECT_LE(off(frames[worst]), 6) << "frame " << worst << " of " << frames.size() << " drew (" << frames[worst].r
                                     << "," << frames[worst].g << "," << frames[worst].b << ") where the pages drew ("
                                     << covered.r << "," << covered.g << "," << covered.b << ")";
    close();
  }
}

TEST_F(BrowserRootViewTest, TheActiveWindowFollowsTheWindowTheContentIsIn) {
  open(1);
  auto& active = browser::ActiveBrowserStateProvider::shared().current;
  EXPECT_EQ(active.get().get(), &state());
  // Another widget taking the content's place in a shown window leaves it the active one.
  root().set_visible(false);
  testing::pumpMainLoop();
  EXPECT_FALSE(root().get_mapped());
  EXPECT_EQ(active.get().get(), &state());
  root().set_visible(true);
  window().set_visible(false);
  testing::pumpMainLoop();
  EXPECT_NE(active.get().get(), &state()) << "a hidden window is not";
  window().set_visible(true);
  testing::pumpMainLoop();
  EXPECT_EQ(active.get().get(), &state());
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
