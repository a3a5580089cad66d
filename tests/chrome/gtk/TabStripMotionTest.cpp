// The tab strip and its pills on real GTK over a fake engine: every pill exactly its given width whatever its
// title, the title's font, the tooltips, the drawing order, the spinner's scale, the pills' springs on the frame
// clock (and none with animations off, and no frames once at rest), pills coming and going, the row gliding a pill
// to the middle (after a select, and 0.1 s after a change of the tab count but not for the tabs the strip is made
// with), shadows below the strip, the row and its pills mirrored right to left, and screenshots of the strip with 1, 3
// and 12 tabs in both palettes.
#include "ChromeGtkFixture.h"
#include "browser/gtk/TexturePng.h"
#include "chrome/TabStripLayout.h"
#include "chrome/gtk/BrowserTabsStripView.h"
#include "core/VirtualMainLoop.h"

namespace tamberlyne::chrome::gtk {
namespace {

using design::ColorScheme;

constexpr int kStripWidth = 1000;
const std::string kLongTitle =
    "A page title far longer than any pill could show, so that its natural width is many hundreds of points";

// Makes `loop` the process's main loop for a scope, then puts the one before back: the window's teardown may post.
class MainLoopInScope {
 public:
  explicit MainLoopInScope(core::MainLoop& loop) : before_(core::mainLoop()) { core::setMainLoop(&loop); }
  ~MainLoopInScope() { core::setMainLoop(&before_); }
  MainLoopInScope(const MainLoopInScope&) = delete;
  MainLoopInScope& operator=(const MainLoopInScope&) = delete;

 private:
  core::MainLoop& before_;
};

class TabStripMotionTest : public ChromeGtkFixture {
 protected:

  // A window whose strip is kStripWidth wide, with room around it for the pills' shadows.
  BrowserTabsStripView& open(int tabs, ColorScheme scheme = ColorScheme::light) {
    this->scheme = scheme;
    state = makeState();
    for (int i = 0; i < tabs; ++i) addTab(i == 1 ? kLongTitle : "Tab " + std::to_string(i + 1));
    auto* root = Gtk::make_managed<Gtk::Box>();
    root->add_css_class("tb-titlebar-root");
    strip = Gtk::make_managed<BrowserTabsStripView>(
        state, [this]() -> const design::AppTheme& { return theme(this->scheme); });
    strip->set_size_request(kStripWidth, -1);
    strip->set_hexpand(false);
    for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom,
                        &Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end})
      (root->*margin)(20);
    root->append(*strip);
    show(*root, scheme);
    settle();
    return *strip;
  }
  void addTab(const std::string& title) {
    state->addTab(browser::Url::parse("about:blank"));
    state->tabs.get().back()->title.set(title);
  }
  // Runs frames until the widths follow the strip and nothing moves any more.
  void settle() {
    const double width = TabStripLayout::tabWidth(kStripWidth, state->tabs.get().size());
    EXPECT_TRUE(testing::pumpUntil(
        [&] {
          const auto pills = strip->pills();
          return !strip->row().isAnimating() && strip->row().leavingCount() == 0 &&
                 std::all_of(pills.begin(), pills.end(), [&](auto* p) {
                   return !p->isAnimating() && p->get_width() == static_cast<int>(width);
                 });
        },
        15000));
    testing::pumpFrames(*window, 2);
  }
  BrowserTabPillView& pillAt(std::size_t index) { return *strip->pill(state->tabs.get().at(index)->id()); }
  BrowserTabPillView& selectedPill() { return *strip->pill(*state->selectedTabID.get()); }
  // Waits for a pill's springs to come to rest (bounded, a guard against a stalled display).
  static bool restsSoon(const BrowserTabPillView& pill) {
    return testing::pumpUntil([&] { return !pill.isAnimating(); }, 15000);
  }

  Glib::RefPtr<Gtk::Adjustment> scroll() { return strip->scroller().get_hadjustment(); }
  // Where the row rests with the pill at `index` in the middle: its centre at the strip's, as far as the row's ends
  // allow (every pill 120 wide, 6 apart, 12 of padding).
  double centredValue(std::size_t index) {
    const double centred = 12 + index * 126.0 + 60 - kStripWidth / 2.0;
    return std::clamp(centred, 0.0, scroll()->get_upper() - scroll()->get_page_size());
  }
  // The pill's centre, from the strip's leading edge.
  double centreInStrip(BrowserTabPillView& pill) {
    const auto bounds = testing::boundsIn(pill, *strip);
    return bounds.get_x() + bounds.get_width() / 2.0;
  }
  // Runs frames until the row stops gliding (bounded, a guard against a stalled display).
  bool glideEnds() {
    const bool ended = testing::pumpUntil([&] { return !strip->isScrolling(); }, 15000);
    testing::pumpFrames(*window, 2);
    return ended;
  }

  ColorScheme scheme = ColorScheme::light;
  std::shared_ptr<browser::BrowserWindowState> state;
  BrowserTabsStripView* strip = nullptr;
};

TEST_F(TabStripMotionTest, EveryPillIsExactlyItsGivenWidthWhateverItsTitle) {
  struct Case {
    int tabs;
    int width;
  };
  for (const auto& c : {Case{1, 240}, Case{3, 240}, Case{12, 120}}) {
    SCOPED_TRACE(std::to_string(c.tabs) + " tabs");
    open(0);
    for (int i = 0; i < c.tabs; ++i) addTab(i % 2 ? kLongTitle : "A");
    settle();
    ASSERT_EQ(strip->pills().size(), static_cast<std::size_t>(c.tabs));
    for (auto* pill : strip->pills()) {
      EXPECT_EQ(pill->get_width(), c.width) << pill->titleLabel().get_text();
      int minimum = 0, natural = 0, ignored = 0;
      pill->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
      EXPECT_EQ(natural, c.width) << "the pill's own measure, not its title's";
      EXPECT_LE(minimum, natural);
      EXPECT_EQ(pill->get_height(), 32);
    }
    // The row is the pills and the spacing between them, and scrolls when wider than the strip.
    const int row = c.tabs * c.width + (c.tabs - 1) * 6;
    EXPECT_EQ(strip->row().get_width(), row);
    window->unset_child();
  }
}

TEST_F(TabStripMotionTest, TitleIsTwelvePointMediumAndEveryPartOfThePillShowsItAsTooltip) {
  open(2);
  auto& pill = pillAt(1);
  const auto font = pill.titleLabel().get_pango_context()->get_font_description();
  EXPECT_EQ(font.get_size(), 12 * PANGO_SCALE);
  EXPECT_TRUE(font.get_size_is_absolute()) << "points are the toolkit's pixels";
  EXPECT_EQ(font.get_weight(), Pango::Weight::MEDIUM);
  EXPECT_EQ(pill.titleLabel().get_text().raw(), kLongTitle);
  EXPECT_TRUE(pill.titleLabel().get_layout()->is_ellipsized());
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(&pill), static_cast<Gtk::Widget*>(&pill.selectButton()),
                            static_cast<Gtk::Widget*>(&pill.closeButton())})
    EXPECT_EQ(part->get_tooltip_text().raw(), kLongTitle);
  state->tabs.get()[1]->title.set("Renamed");
  EXPECT_EQ(pill.closeButton().get_tooltip_text(), "Renamed");
}

TEST_F(TabStripMotionTest, SpinnerIsDrawnAtNinePointNineTenthsOnPillsNotSelected) {
  setAnimations(false);
  open(2);
  for (const auto& tab : state->tabs.get()) tab->isLoading.set(true);
  auto& selected = selectedPill();
  auto& other = pillAt(0);
  ASSERT_NE(&selected, &other);
  ASSERT_EQ(other.iconKind(), BrowserTabPillView::IconKind::spinner);
  EXPECT_EQ(selected.spinnerFrame().scale(), 1.0);
  EXPECT_EQ(other.spinnerFrame().scale(), 0.9);
  other.setHovering(true);
  EXPECT_EQ(other.spinnerFrame().scale(), 0.9) << "hovering does not grow it";
  state->selectedTabID.set(state->tabs.get()[0]->id());
  EXPECT_EQ(other.spinnerFrame().scale(), 1.0);
  EXPECT_EQ(selected.spinnerFrame().scale(), 0.9);
}

// A one-colour 4 x 4 site icon, as PNG.
std::shared_ptr<const browser::PngBytes> iconOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {red, green, blue, 255});
  g_autoptr(GBytes) bytes = g_bytes_new(pixels.data(), pixels.size());
  g_autoptr(GdkTexture) texture = gdk_memory_texture_new(4, 4, GDK_MEMORY_R8G8B8A8, bytes, 16);
  return std::make_shared<const browser::PngBytes>(browser::gtk::pngBytesOf(texture));
}

// Every key typed in the address bar refreshes the pill: an icon is decoded once when it changes, not at each refresh.
TEST_F(TabStripMotionTest, APillDecodesItsSiteIconOncePerChange) {
  setAnimations(false);
  open(2);
  auto& tab = *state->tabs.get()[0];
  auto& pill = pillAt(0);
  tab.isLoading.set(false);
  tab.favicon.set(iconOf(200, 40, 40));
  ASSERT_EQ(pill.iconKind(), BrowserTabPillView::IconKind::favicon);
  const auto decoded = pill.shownFavicon();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->get_width(), 4);

  for (const char* typed : {"e", "ex", "exa"}) tab.addressText.set(typed);
  tab.title.set("Renamed");
  pill.setHovering(true);
  EXPECT_EQ(pill.shownFavicon(), decoded) << "refreshes with the same icon decode nothing";
  tab.isLoading.set(true);
  EXPECT_EQ(pill.iconKind(), BrowserTabPillView::IconKind::spinner);
  EXPECT_FALSE(pill.shownFavicon());
  tab.isLoading.set(false);
  EXPECT_EQ(pill.shownFavicon(), decoded) << "the icon comes back after loading as it was";

  tab.favicon.set(iconOf(40, 40, 200));
  const auto replaced = pill.shownFavicon();
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, decoded) << "a new icon is decoded";
  tab.favicon.set(std::make_shared<const browser::PngBytes>(browser::PngBytes{1, 2, 3}));
  EXPECT_EQ(pill.iconKind(), BrowserTabPillView::IconKind::placeholder) << "an icon that does not decode";
  EXPECT_FALSE(pill.shownFavicon());
}

TEST_F(TabStripMotionTest, TheSelectedPillIsDrawnOverAHoveredOneAndThatOverTheRest) {
  setAnimations(false);
  open(3);
  state->selectedTabID.set(state->tabs.get()[1]->id());
  auto order = strip->row().drawingOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), &pillAt(1));
  pillAt(2).setHovering(true);
  order = strip->row().drawingOrder();
  EXPECT_EQ(order, (std::vector<BrowserTabPillView*>{&pillAt(0), &pillAt(2), &pillAt(1)}));
  pillAt(1).setHovering(true);
  pillAt(2).setHovering(false);
  order = strip->row().drawingOrder();
  EXPECT_EQ(order, (std::vector<BrowserTabPillView*>{&pillAt(0), &pillAt(2), &pillAt(1)}));
}

TEST_F(TabStripMotionTest, HoverAndSelectionMoveOnTheFrameClockAndStopAtRest) {
  setAnimations(true);
  open(2);
  auto& pill = pillAt(0);
  const auto& look = light;
  ASSERT_FALSE(pill.isSelected());
  EXPECT_FALSE(pill.isAnimating()) << "at rest, no frames are asked for";

  pill.setHovering(true);
  EXPECT_TRUE(pill.isAnimating());
  auto start = TabPillLook::make(look, false, false);
  start.zIndex = 1;  // drawn as the hovered pill from the start
  EXPECT_EQ(pill.look(), start) << "it starts where it was";
  EXPECT_TRUE(pill.showsCloseButton());
  EXPECT_EQ(pill.closeButton().get_opacity(), 0.0) << "the close button fades in from nothing";
  ASSERT_TRUE(restsSoon(pill));
  EXPECT_EQ(pill.look(), TabPillLook::make(look, false, true));
  EXPECT_EQ(pill.closeButton().get_opacity(), 1.0);

  state->selectedTabID.set(state->tabs.get()[0]->id());
  EXPECT_TRUE(pill.isAnimating());
  EXPECT_EQ(pill.look().glowOpacity, 0.0);
  ASSERT_TRUE(restsSoon(pill));
  ASSERT_TRUE(restsSoon(pillAt(1)));
  EXPECT_EQ(pill.look(), TabPillLook::make(look, true, true));
  EXPECT_EQ(pillAt(1).look(), TabPillLook::make(look, false, false));

  // Leaving a pill that is not selected: its close button stays while it fades, but takes no clicks.
  pillAt(1).setHovering(true);
  ASSERT_TRUE(restsSoon(pillAt(1)));
  pillAt(1).setHovering(false);
  EXPECT_TRUE(pillAt(1).closeButton().get_visible());
  EXPECT_FALSE(pillAt(1).closeButton().get_can_target());
  ASSERT_TRUE(restsSoon(pillAt(1)));
  EXPECT_FALSE(pillAt(1).closeButton().get_visible());

  // Once at rest nothing asks for frames: no pill and not the row keeps a tick callback.
  testing::pumpMainLoop();
  for (auto* p : strip->pills()) EXPECT_FALSE(p->isAnimating());
  EXPECT_FALSE(strip->row().isAnimating());
}

TEST_F(TabStripMotionTest, WithAnimationsOffEveryChangeIsAtOnce) {
  setAnimations(false);
  open(2);
  auto& pill = pillAt(0);
  pill.setHovering(true);
  EXPECT_FALSE(pill.isAnimating());
  EXPECT_EQ(pill.look(), TabPillLook::make(light, false, true));
  EXPECT_EQ(pill.closeButton().get_opacity(), 1.0);
  addTab("Third");
  testing::pumpFrames(*window, 2);
  EXPECT_FALSE(strip->row().isAnimating());
  EXPECT_EQ(strip->pills().back()->get_opacity(), 1.0);
  state->requestCloseTab(state->tabs.get()[0]->id());
  EXPECT_EQ(strip->row().leavingCount(), 0u) << "a closed pill goes at once";
  EXPECT_EQ(strip->pills().size(), 2u);
}

TEST_F(TabStripMotionTest, ANewPillFadesInAndAClosedOneFadesOutBeforeItGoes) {
  setAnimations(true);
  open(2);
  std::vector<double> entering;
  addTab("Third");
  auto* added = strip->pills().back();
  ASSERT_EQ(strip->pills().size(), 3u);
  auto enteringConnection = added->property_opacity().signal_changed().connect(
      [&] { entering.push_back(added->get_opacity()); });
  settle();
  enteringConnection.disconnect();
  ASSERT_FALSE(entering.empty());
  EXPECT_EQ(entering.front(), 0.0) << "it starts unseen";
  EXPECT_EQ(entering.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(entering.begin(), entering.end()));
  EXPECT_EQ(added->get_width(), 240);

  auto* closing = strip->pill(state->tabs.get()[0]->id());
  std::vector<double> leaving;
  auto leavingConnection = closing->property_opacity().signal_changed().connect(
      [&] { leaving.push_back(closing->get_opacity()); });
  state->requestCloseTab(state->tabs.get()[0]->id());
  EXPECT_EQ(strip->pills().size(), 2u) << "a closing pill is no longer one of the strip's";
  EXPECT_EQ(strip->row().leavingCount(), 1u) << "but it is still drawn";
  EXPECT_FALSE(closing->get_can_target());
  ASSERT_TRUE(testing::pumpUntil([&] { return strip->row().leavingCount() == 0; }, 15000));
  leavingConnection.disconnect();
  ASSERT_FALSE(leaving.empty());
  EXPECT_EQ(leaving.back(), 0.0);
  settle();
}

TEST_F(TabStripMotionTest, SelectingAPillGlidesItToTheMiddleAndAsksNoFramesAtRest) {
  setAnimations(true);
  open(20);
  const double start = scroll()->get_value();
  const double target = centredValue(10);
  ASSERT_GT(target - start, 300) << "a glide long enough to see";
  std::vector<double> values;
  core::ScopedConnection recording =
      scroll()->signal_value_changed().connect([&] { values.push_back(scroll()->get_value()); });

  strip->handleTabSelect(state->tabs.get()[10]->id());
  EXPECT_TRUE(pillAt(10).isSelected());
  EXPECT_EQ(scroll()->get_value(), start) << "the row does not jump";
  EXPECT_TRUE(strip->isScrolling());
  ASSERT_TRUE(glideEnds());
  // The spring takes about a second to arrive; the first frame comes long before that even on a loaded machine.
  ASSERT_GE(values.size(), 2u);
  EXPECT_GT(values.front(), start);
  EXPECT_LT(values.front(), target);
  EXPECT_EQ(values.back(), target);
  EXPECT_NEAR(centreInStrip(pillAt(10)), kStripWidth / 2.0, 1);

  // At rest nothing asks for frames, and frames drawn for other reasons move nothing.
  EXPECT_FALSE(strip->isScrolling());
  values.clear();
  testing::pumpFrames(*window, 3);
  EXPECT_TRUE(values.empty());

  // A new select mid-way turns the glide without a jump, and it ends on the new pill.
  strip->handleTabSelect(state->tabs.get()[16]->id());
  ASSERT_TRUE(testing::pumpUntil([&] { return !values.empty(); }, 15000));
  ASSERT_TRUE(strip->isScrolling()) << "still under way after its first frame";
  const double midway = scroll()->get_value();
  EXPECT_GT(midway, target);
  EXPECT_LT(midway, centredValue(16));
  strip->handleTabSelect(state->tabs.get()[6]->id());
  EXPECT_EQ(scroll()->get_value(), midway);
  ASSERT_TRUE(glideEnds());
  EXPECT_EQ(scroll()->get_value(), centredValue(6));
  EXPECT_NEAR(centreInStrip(pillAt(6)), kStripWidth / 2.0, 1);
}

TEST_F(TabStripMotionTest, TheUsersOwnScrollStopsAGlideWhereItIs) {
  setAnimations(true);
  open(20);
  strip->handleTabSelect(state->tabs.get()[12]->id());
  ASSERT_TRUE(strip->isScrolling());
  // What the scroller does with a wheel or touchpad turn.
  scroll()->set_value(200);
  ASSERT_TRUE(testing::pumpUntil([&] { return !strip->isScrolling(); }, 15000));
  testing::pumpFrames(*window, 2);
  EXPECT_EQ(scroll()->get_value(), 200);
  // The next select glides from there.
  strip->handleTabSelect(state->tabs.get()[8]->id());
  EXPECT_EQ(scroll()->get_value(), 200);
  ASSERT_TRUE(glideEnds());
  EXPECT_EQ(scroll()->get_value(), centredValue(8));
}

TEST_F(TabStripMotionTest, WithAnimationsOffASelectLandsAtOnce) {
  setAnimations(false);
  open(20);
  strip->handleTabSelect(state->tabs.get()[10]->id());
  EXPECT_FALSE(strip->isScrolling());
  EXPECT_EQ(scroll()->get_value(), centredValue(10));
  testing::pumpFrames(*window, 2);
  EXPECT_NEAR(centreInStrip(pillAt(10)), kStripWidth / 2.0, 1);
}

// The 0.1 s wait runs on a virtual clock; the glide after it on the frame clock.
TEST_F(TabStripMotionTest, TheTabsTheStripIsMadeWithAreNotCentredButEachLaterChangeOfTheirCountIs) {
  core::VirtualMainLoop timers;
  const MainLoopInScope inScope(timers);
  setAnimations(true);
  open(12);
  ASSERT_TRUE(pillAt(11).isSelected());
  timers.runUntilIdle();
  timers.advance(std::chrono::milliseconds(500));
  testing::pumpFrames(*window, 2);
  EXPECT_FALSE(strip->isScrolling());
  EXPECT_EQ(scroll()->get_value(), 0) << "the strip is made with its tabs: nothing to centre";

  // Either way the last pill ends up selected, and so at the row's trailing end.
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a tab added", [&] { addTab("Added"); }},
      {"the selected tab closed", [&] { state->requestCloseTab(*state->selectedTabID.get()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state->selectedTabID.set(state->tabs.get()[5]->id());
    scroll()->set_value(0);
    c.change();
    timers.runUntilIdle();
    testing::pumpFrames(*window, 2);
    timers.advance(std::chrono::milliseconds(99));
    EXPECT_FALSE(strip->isScrolling()) << "not before 0.1 s";
    EXPECT_EQ(scroll()->get_value(), 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(strip->isScrolling()) << "it glides";
    ASSERT_TRUE(glideEnds());
    settle();  // the pills' own moves
    auto& last = pillAt(state->tabs.get().size() - 1);
    ASSERT_TRUE(last.isSelected());
    EXPECT_EQ(scroll()->get_value(), scroll()->get_upper() - scroll()->get_page_size());
    const auto bounds = testing::boundsIn(last, *strip);
    EXPECT_EQ(bounds.get_x() + bounds.get_width(), kStripWidth - 12);
  }
}

// How far a box lies from the leading edge of an area `width` wide: from the left, or right to left from the right.
int fromLeading(const Gdk::Rectangle& box, int width, bool rtl) {
  return rtl ? width - (box.get_x() + box.get_width()) : box.get_x();
}

// Six tabs both ways: the row starts at the strip's leading edge with its 12-point inset and runs on in the tabs'
// order, every pill 6 points after the one before; inside a pill the icon and title sit at its leading side and the
// close button 12 points in from its trailing side (the hovered first pill's and the selected last pill's).
TEST_F(TabStripMotionTest, SixTabsRunFromTheLeadingEdgeWithTheCloseButtonsAtTheTrailingSide) {
  setAnimations(false);
  for (const auto direction : {Gtk::TextDirection::LTR, Gtk::TextDirection::RTL}) {
    const bool rtl = direction == Gtk::TextDirection::RTL;
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const testing::TextDirectionInScope inScope(direction);
    open(6);
    pillAt(0).setHovering(true);
    testing::pumpFrames(*window, 2);
    const int width = static_cast<int>(TabStripLayout::tabWidth(kStripWidth, 6));
    ASSERT_EQ(width, 162);
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("pill " + std::to_string(i));
      auto& pill = pillAt(i);
      const auto bounds = testing::boundsIn(pill, *strip);
      EXPECT_EQ(bounds.get_width(), width);
      EXPECT_EQ(fromLeading(bounds, kStripWidth, rtl), 12 + static_cast<int>(i) * (width + 6));
      EXPECT_EQ(fromLeading(testing::boundsIn(pill.titleLabel(), pill), width, rtl), 12 + 16 + 8)
          << "the title after the icon";
      if (i == 0 || i == 5) {
        ASSERT_TRUE(pill.showsCloseButton());
        const auto close = testing::boundsIn(pill.closeButton(), pill);
        EXPECT_EQ(close.get_width(), 16);
        EXPECT_EQ(fromLeading(close, width, rtl), width - 12 - 16) << "the close button at the trailing side";
      }
    }
    EXPECT_EQ(scroll()->get_value(), rtl ? scroll()->get_upper() - scroll()->get_page_size() : 0)
        << "the row shows its leading end";
    window->unset_child();
  }
}

// Right to left everything runs leftwards: a new pill comes in from the left of its place, a select glides the row
// so that the pill ends in the middle, and the last pill is at the row's trailing (left) end.
TEST_F(TabStripMotionTest, RightToLeftNewPillsComeInFromTheLeftAndASelectGlidesToTheMiddle) {
  setAnimations(true);
  const testing::TextDirectionInScope inScope(Gtk::TextDirection::RTL);
  open(2);
  addTab("Third");
  auto* added = strip->pills().back();
  std::vector<int> places;  // where each frame found it
  const guint recording = strip->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    if (added->get_width() > 0) places.push_back(testing::boundsIn(*added, *strip).get_x());
    return true;
  });
  settle();
  strip->remove_tick_callback(recording);
  const int last = testing::boundsIn(*added, *strip).get_x();
  EXPECT_EQ(last, kStripWidth - 12 - 3 * 240 - 2 * 6) << "after the first two, to their left";
  ASSERT_GE(places.size(), 2u);
  // It moves rightwards to its place (where the spring may overshoot it a little and settle back).
  EXPECT_LT(places.front(), last - 100) << "it comes in from the trailing side";
  const auto arrival = std::find_if(places.begin(), places.end(), [&](int x) { return x >= last; });
  EXPECT_TRUE(std::is_sorted(places.begin(), arrival)) << ::testing::PrintToString(places);
  EXPECT_LE(*std::max_element(places.begin(), places.end()), last + 6) << ::testing::PrintToString(places);

  open(20);
  EXPECT_EQ(scroll()->get_value(), scroll()->get_upper() - scroll()->get_page_size()) << "the leading end shows";
  EXPECT_EQ(fromLeading(testing::boundsIn(pillAt(0), *strip), kStripWidth, true), 12);
  for (const std::size_t index : {std::size_t{10}, std::size_t{19}, std::size_t{6}}) {
    SCOPED_TRACE("select " + std::to_string(index));
    strip->handleTabSelect(state->tabs.get()[index]->id());
    ASSERT_TRUE(glideEnds());
    if (index == 19) {
      EXPECT_EQ(scroll()->get_value(), 0) << "the trailing end is the left one";
      EXPECT_EQ(testing::boundsIn(pillAt(19), *strip).get_x(), 12);
    } else {
      EXPECT_NEAR(centreInStrip(pillAt(index)), kStripWidth / 2.0, 1);
    }
  }
}

TEST_F(TabStripMotionTest, ScreenshotsOfOneThreeAndTwelveTabsShowShadowsBelowTheStrip) {
  setAnimations(false);
  const bool darkBefore = settings->property_gtk_application_prefer_dark_theme().get_value();
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    // The desktop's theme follows the committed mode, as the program sets it: the title bar behind the strip too.
    settings->property_gtk_application_prefer_dark_theme() = scheme == ColorScheme::dark;
    for (const int tabs : {1, 3, 12}) {
      const std::string name = "tab-strip-" + std::to_string(tabs) + "-tabs-" +
                               (scheme == ColorScheme::dark ? "dark" : "light") + ".png";
      SCOPED_TRACE(name);
      open(tabs, scheme);
      if (tabs > 1) pillAt(0).setHovering(true);
      testing::pumpFrames(*window, 2);
      // The window's background under the strip, as a title bar's would be.
      const testing::WidgetImage image(*window);
      ASSERT_TRUE(image.savePng(screenshotPath(name)));

      // Just below the strip, under the selected pill, its shadow still shows; beside the row, nothing does.
      // (The window's image starts at the origin of its own bounds: its decorations' shadow reaches outside.)
      const auto origin = testing::boundsIn(*window, *window);
      const auto stripBounds = testing::boundsIn(*strip, *window);
      const auto pillBounds = testing::boundsIn(selectedPill(), *window);
      const int below = stripBounds.get_y() + stripBounds.get_height() + 1 - origin.get_y();
      const auto shadow = image.pixel(pillBounds.get_x() + pillBounds.get_width() / 2 - origin.get_x(), below);
      const auto clear = image.pixel(stripBounds.get_x() + stripBounds.get_width() + 10 - origin.get_x(), below);
      EXPECT_NE(std::tie(shadow.r, shadow.g, shadow.b, shadow.a), std::tie(clear.r, clear.g, clear.b, clear.a))
          << "shadow clipped at the strip's edge";
      window->unset_child();
    }
  }
  settings->property_gtk_application_prefer_dark_theme() = darkBefore;
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
