// Behaviour of the design system's GTK controls: sizes, states, signals and the window-root rebuild.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "WidgetImage.h"
#include "TestSupport.h"
#include "core/ScopedConnection.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/ThemeManager.h"
#include "design/gtk/BrandThemedRoot.h"
#include "design/AssetCatalog.h"
#include "design/gtk/BrowserToolbarIconButtonStyle.h"
#include "design/gtk/DesignAssets.h"
#include "design/gtk/GlassPillToggle.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "design/gtk/InfoAlertChrome.h"
#include "design/gtk/TamberlyneAppButton.h"
#include "design/gtk/TamberlyneLogoMark.h"
#include "design/gtk/TamberlyneMenuPicker.h"
#include "design/gtk/TamberlyneSpinner.h"
#include "design/gtk/TamberlyneTextField.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::design::gtk {
namespace {

using ButtonType = TamberlyneAppButton::ButtonType;

// Each test gets a new undecorated window and an in-memory key-value store. Theme managers made by
// themeManager() read their stored appearance mode from that store.
class DesignControlsTest : public ::testing::Test {
 protected:
  // Runs once for the suite. GTK must be running with a software renderer, and the style provider
  // must hold both palettes, before any control is built or styled.
  static void SetUpTestSuite() {
    testing::ensureGtkWithSoftwareRenderer();
    ThemeStyleProvider::install(TamberlyneLightTheme(), TamberlyneDarkTheme());
  }
  void SetUp() override { window_.set_decorated(false); }

  // Shows `widget` in a window `width` wide and waits until it is laid out.
  void show(Gtk::Widget& widget, int width = 600) {
    // Each call makes a new managed box and set_child replaces the old one, so a test can call
    // show() again and only the new widget is shown.
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_size_request(width, -1);
    box->append(widget);
    window_.set_default_size(width, -1);
    window_.set_child(*box);
    window_.present();
    // Being mapped is not enough, because the window may still be narrower than `width` and bounds
    // read then would be wrong. The extra frame lets the final allocation settle before anything
    // is measured.
    ASSERT_TRUE(testing::pumpUntil([&] { return widget.get_mapped() && window_.get_width() >= width; }));
    testing::pumpFrames(window_, 1);
  }
  // The mode goes into the store under "AppearanceMode" before the manager is built, which is when
  // it reads it. `host` defaults to null for tests that need no desktop appearance host.
  std::unique_ptr<ThemeManager> themeManager(const char* stored, AppearanceHost* host = nullptr) {
    store_.values["AppearanceMode"] = stored;
    return std::make_unique<ThemeManager>(std::make_shared<TamberlyneLightTheme>(),
                                          std::make_shared<TamberlyneDarkTheme>(), store_, host);
  }

  Gtk::Window window_;
  // The store is shared by every manager this test builds, and each call to themeManager()
  // overwrites the stored mode.
  testing::MemoryKeyValueStore store_;
};

// The factory passed to applyAppTheme counts its own calls in `builds`, so the test can tell a
// rebuild of the root's content apart from a plain recolour of the window.
TEST_F(DesignControlsTest, PreviewRecoloursWithoutRebuildingAndEveryCommitOrCancelRebuildsOnce) {
  auto tm = themeManager("light");
  int builds = 0;
  auto& root = applyAppTheme(window_, *tm, [&builds] {
    ++builds;
    return Gtk::make_managed<Gtk::Label>("content");
  });
  window_.present();
  // The root must be mapped before its CSS classes and content are checked.
  ASSERT_TRUE(testing::pumpUntil([&] { return root.get_mapped(); }));
  EXPECT_TRUE(window_.has_css_class("tb-light"));
  EXPECT_TRUE(window_.has_css_class("tb-branded"));

  // A preview only swaps the window's light and dark classes. The factory is not called again, so
  // `builds` stays at 1.
  tm->previewMode.set(AppearanceMode::dark);
  // The predicate never holds, so this just runs the main loop for the timeout of 50. Any rebuild
  // queued by the preview would have its chance to run.
  testing::pumpUntil([] { return false; }, 50);
  EXPECT_TRUE(window_.has_css_class("tb-dark"));
  EXPECT_FALSE(window_.has_css_class("tb-light"));
  EXPECT_EQ(builds, 1);

  // The rebuild that cancelPreview asks for is deferred: right after the call `builds` is still 1,
  // though the light class is already back.
  tm->cancelPreview();
  EXPECT_EQ(builds, 1);  // not inside the handler that cancelled
  EXPECT_TRUE(window_.has_css_class("tb-light"));
  // The cancel and this commit both ask for a rebuild in the same main-loop turn. The expected
  // count of 2, one initial build plus one rebuild, shows the two requests are merged.
  tm->commitMode(AppearanceMode::light);  // a second change in the same turn: still one rebuild
  // Waits up to 1000 for the deferred rebuild, then 50 more, so a second rebuild would be caught
  // and counted.
  testing::pumpUntil([&] { return builds == 2; }, 1000);
  testing::pumpUntil([] { return false; }, 50);
  EXPECT_EQ(builds, 2);
  ASSERT_NE(root.content(), nullptr);
  // The new content must be parented directly to the root, not left in a container that the
  // rebuild dropped.
  EXPECT_EQ(root.content()->get_parent(), &root);
  EXPECT_EQ(root.contentIdentity(), "light-2");
}

TEST_F(DesignControlsTest, ButtonWidthsAndOwnDisabledFlag) {
  int clicks = 0;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  // fixed(160) pins the width, 38 is the height, and the bool is the button's own disabled flag
  // (off here). The callback counts clicks.
  auto* fixed = Gtk::make_managed<TamberlyneAppButton>("OK", ButtonType::primaryLarge, CustomWidth::fixed(160), 38,
                                                       false, [&] { ++clicks; });
  auto* padded = Gtk::make_managed<TamberlyneAppButton>("Save", ButtonType::secondaryLarge, CustomWidth::padded(16), 38);
  auto* full = Gtk::make_managed<TamberlyneAppButton>("Go", ButtonType::primaryLarge, CustomWidth::full(), 40);
  auto* wrapped = Gtk::make_managed<TamberlyneAppButton>("A title far too long for one line",
                                                         ButtonType::secondaryLarge, CustomWidth::fixed(100), 38);
  // Built with its own disabled flag set. It must look disabled and ignore activation until the
  // flag is cleared.
  auto* own = Gtk::make_managed<TamberlyneAppButton>("Quit", ButtonType::destructivePrimaryLarge,
                                                     CustomWidth::fixed(100), 38, true, [&] { ++clicks; });
  auto* unpadded = Gtk::make_managed<TamberlyneAppButton>("Save", ButtonType::secondaryLarge, CustomWidth::padded(0), 38);
  for (auto* b : {fixed, padded, full, wrapped, own, unpadded}) box->append(*b);
  show(*box, 500);

  struct Case {
    TamberlyneAppButton* button;
    int width, height;
  };
  // A -1 skips that dimension. The wrapped button's height depends on the font, and a padded width
  // depends on the measured title, so both are checked against other buttons below. full() takes
  // the whole 500 of the box.
  for (const auto& c : {Case{fixed, 160, 38}, Case{full, 500, 40}, Case{wrapped, 100, -1}, Case{own, 100, 38},
                        Case{unpadded, -1, 38}}) {
    // Bounds are taken relative to the shared box, so the x/y origin is the same for every case.
    const auto bounds = testing::boundsIn(*c.button, *box);
    if (c.width >= 0) {
      EXPECT_EQ(bounds.get_width(), c.width) << c.button->title();
    }
    if (c.height >= 0) {
      EXPECT_EQ(bounds.get_height(), c.height) << c.button->title();
    }
  }
  EXPECT_GT(testing::boundsIn(*wrapped, *box).get_height(), 38);  // two lines: taller, nothing cut off
  // padded(16) adds 16 on each side of the title. With the same title as the padded(0) button it
  // comes out 16 + 16 = 32 wider.
  EXPECT_EQ(testing::boundsIn(*padded, *box).get_width(), testing::boundsIn(*unpadded, *box).get_width() + 32);

  // activate() shows a short press before the click callback runs, so each activation pumps the
  // loop for 400 before the count is read.
  const auto pumpClicks = [] { testing::pumpUntil([] { return false; }, 400); };  // activation presses briefly
  fixed->activate();
  pumpClicks();
  EXPECT_EQ(clicks, 1);
  // The own disabled flag makes the button insensitive and adds the tb-own-disabled class.
  // Activation then leaves `clicks` at 1.
  EXPECT_FALSE(own->get_sensitive());
  EXPECT_TRUE(own->has_css_class("tb-own-disabled"));
  own->activate();
  pumpClicks();
  EXPECT_EQ(clicks, 1);
  // Clearing the flag must drop the class and restore activation, so the next activation takes
  // `clicks` from 1 to 2.
  own->setDisabled(false);
  EXPECT_FALSE(own->has_css_class("tb-own-disabled"));
  own->activate();
  pumpClicks();
  EXPECT_EQ(clicks, 2);
}

TEST_F(DesignControlsTest, TextFieldKindsTitlesAndEdits) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  auto* launcher = Gtk::make_managed<TamberlyneTextField>(TamberlyneTextFieldType::launcherAddress, "Search");
  auto* browser = Gtk::make_managed<TamberlyneTextField>(TamberlyneTextFieldType::browserAddress, "Address");
  // Passing an empty third argument still creates a title widget above the row. The two-argument
  // fields get none, as the checks below show.
  auto* emptyTitle = Gtk::make_managed<TamberlyneTextField>(TamberlyneTextFieldType::launcherAddress, "", "");
  for (auto* f : {launcher, browser, emptyTitle}) box->append(*f);
  show(*box);

  // The row's height depends on the field kind: 42 for the launcher kind and 34 for the browser
  // kind.
  EXPECT_EQ(testing::boundsIn(launcher->row(), *box).get_height(), 42);
  EXPECT_EQ(testing::boundsIn(browser->row(), *box).get_height(), 34);
  EXPECT_EQ(launcher->get_first_child(), &launcher->row());  // no title: the row is at the top
  EXPECT_NE(emptyTitle->get_first_child(), &emptyTitle->row());
  // With a title, the row starts below the title's height plus a 6 gap.
  EXPECT_EQ(testing::boundsIn(emptyTitle->row(), *emptyTitle).get_y(),
            emptyTitle->get_first_child()->get_height() + 6);
  EXPECT_TRUE(launcher->row().has_css_class("tb-field-launcher"));
  EXPECT_TRUE(browser->row().has_css_class("tb-field-browser"));

  std::vector<Glib::ustring> edits;
  launcher->signalTextEdited().connect([&](const Glib::ustring& t) { edits.push_back(t); });
  // Text set from code is never reported through signalTextEdited, not even when it clears the
  // field.
  launcher->setText("from code");
  launcher->setText("");
  EXPECT_TRUE(edits.empty());
  int position = 0;
  // Inserting through the entry takes the same path as typing, so exactly one edit is reported,
  // and it carries the field's full text.
  launcher->entry().insert_text(" ", -1, position);  // as if typed
  EXPECT_EQ(edits, std::vector<Glib::ustring>{" "});
  EXPECT_EQ(launcher->text(), " ");
}

TEST_F(DesignControlsTest, MenuPickerReportsOnlyUserChoicesByPosition) {
  struct Region {
    std::string code;
    bool operator==(const Region&) const = default;
  };
  // Maps "us2" to the label "us", so two options share a label. The picker must therefore identify
  // a choice by its position, not by its label. 110 is the picker's width.
  auto* picker = Gtk::make_managed<TamberlyneMenuPicker<Region>>(
      std::vector<Region>{{"uk"}, {"us"}, {"us2"}}, [](const Region& r) { return r.code == "us2" ? "us" : r.code; },
      110);
  std::vector<std::string> chosen;
  picker->signalSelected().connect([&](const Region& r) { chosen.push_back(r.code); });
  picker->set_halign(Gtk::Align::START);
  show(*picker);

  EXPECT_EQ(picker->get_width(), 110);
  const auto button = testing::boundsIn(picker->dropDown(), *picker);
  // The drop-down button's trailing edge meets the picker's 110 width, so the button sits at the
  // right in left-to-right layout.
  EXPECT_EQ(button.get_x() + button.get_width(), 110);  // at the trailing edge
  picker->setSelection(Region{"us"});
  // The selection is still among the new options, so it is kept and no selection is reported.
  picker->setOptions({{"us"}, {"us2"}});  // rebuilding keeps the selection and reports nothing
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(picker->selection(), Region{"us"});
  // Index 1 of {us, us2} is reported as "us2", even though its label matches row 0. A lookup by
  // label would report the wrong value.
  picker->dropDown().set_selected(1);  // what a click on the second "us" row does
  EXPECT_EQ(chosen, std::vector<std::string>{"us2"});
  // The new list lacks the selected value, so the selection becomes nullopt.
  picker->setOptions({{"uk"}});
  EXPECT_EQ(picker->selection(), std::nullopt);

  picker->setDisabled(true);
  EXPECT_FALSE(picker->dropDown().get_sensitive());
  // The drop-down carries the INSENSITIVE state flag as well as being insensitive, so styles keyed
  // on that state apply.
  EXPECT_EQ(picker->dropDown().get_state_flags() & Gtk::StateFlags::INSENSITIVE, Gtk::StateFlags::INSENSITIVE);
}

TEST_F(DesignControlsTest, AlertCardKeepsBetweenItsMinimumAndMaximumWidth) {
  struct Case {
    int offered;
    int expected;
  };
  // The card is built with a width range of 380 to 440. Offered 1000, it is capped at 440. Offered
  // 410, which lies inside the range, it takes all 410.
  for (const auto& c : {Case{1000, 440}, Case{410, 410}}) {
    auto* alert = Gtk::make_managed<InfoAlertChrome>(380, 440);
    auto* text = Gtk::make_managed<Gtk::Label>("Many words that wrap onto several lines inside the card");
    text->set_wrap(true);
    alert->setContent(*text);
    show(*alert, c.offered);
    EXPECT_EQ(testing::boundsIn(alert->card(), *alert).get_width(), c.expected) << c.offered;
    // For a 440 card the label gets 440 − 56 − 2 = 382. The 56 goes to the card's inner spacing
    // and the 2 to the 1-point outline on each side.
    EXPECT_EQ(text->get_width(), c.expected - 56 - 2) << c.offered;  // GTK draws the 1-point outline inside
  }
}

TEST_F(DesignControlsTest, AnAlertCardEndsWithoutACriticalWhoeverEndsIt) {
  int criticals = 0;
  // Counts GTK-domain critical messages, including ones flagged fatal or recursive, in
  // `criticals`, so criticals raised while the cards are destroyed are counted.
  const guint handler = g_log_set_handler(
      "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
  {
    // A stack object, so its own destructor ends it when the block closes.
    InfoAlertChrome owned(380, 440);  // ended by its C++ owner
    owned.setContent(*Gtk::make_managed<Gtk::Label>("owned"));
  }
  {
    // The alert is managed, so it is destroyed with the box that holds it when this block closes.
    Gtk::Box parent;  // ended by its parent, as an overlay in a closing window is
    auto* alert = Gtk::make_managed<InfoAlertChrome>(380, 440);
    alert->setContent(*Gtk::make_managed<Gtk::Label>("managed"));
    parent.append(*alert);
  }
  // The handler is removed before asserting, so a failed expectation cannot leave it in place for
  // later tests.
  g_log_remove_handler("Gtk", handler);
  EXPECT_EQ(criticals, 0);
}

TEST_F(DesignControlsTest, PillToggleLookFollowsValueAndDisabledFlag) {
  auto* toggle = Gtk::make_managed<GlassPillToggle>();
  std::vector<bool> reported;
  toggle->signalToggled().connect([&](bool on) { reported.push_back(on); });
  toggle->set_halign(Gtk::Align::START);
  show(*toggle);
  // With START alignment the toggle is not stretched and takes its own 56 by 28.
  EXPECT_EQ(toggle->get_width(), 56);
  EXPECT_EQ(toggle->get_height(), 28);
  // knobPosition runs from 0 (off) to 1 (on).
  EXPECT_EQ(toggle->knobPosition(), 0);

  toggle->setOn(true);
  // Jumps the slide animation to its end so the final look can be read without pumping the loop.
  toggle->finishAnimation();
  EXPECT_EQ(toggle->knobPosition(), 1);
  EXPECT_EQ(toggle->currentLook(), PillToggleLook::make(true, false, *Color::fromHex("C6C6C6")));
  toggle->setDisabled(true);
  toggle->finishAnimation();
  // Disabled halves the opacity but leaves the knob where the value puts it.
  EXPECT_EQ(toggle->currentLook().opacity, 0.5);
  EXPECT_EQ(toggle->knobPosition(), 1);  // still shows the value
  EXPECT_TRUE(reported.empty());  // changes from code are not reported

  // tap() is ignored while disabled: the value and the reported list are both unchanged.
  toggle->tap();  // disabled: nothing happens
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(reported.empty());
  toggle->setDisabled(false);
  toggle->tap();
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(reported, std::vector<bool>{false});
  // Right after the tap the knob is still past halfway toward 0. Pumping up to 2000 then lets the
  // slide finish.
  EXPECT_GT(toggle->knobPosition(), 0.5);  // the knob slides; it has not jumped
  testing::pumpUntil([&] { return toggle->knobPosition() == 0; }, 2000);
  EXPECT_EQ(toggle->knobPosition(), 0);
}

TEST_F(DesignControlsTest, IconTileAndLogoMark) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  // The symbol name given to the tile resolves to a GTK icon. For "arrow.clockwise" the expected
  // icon name is "view-refresh-symbolic".
  auto* tile = Gtk::make_managed<BrowserToolbarIconButtonStyle>("arrow.clockwise", "Reload");
  auto* leading = Gtk::make_managed<TamberlyneLogoMark>(38, TamberlyneLogoMark::AlignmentStyle::leading);
  auto* centered = Gtk::make_managed<TamberlyneLogoMark>(38, TamberlyneLogoMark::AlignmentStyle::center);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{tile, leading, centered}) box->append(*w);
  show(*box, 400);

  EXPECT_EQ(testing::boundsIn(*tile, *box).get_width(), 28);
  EXPECT_EQ(testing::boundsIn(*tile, *box).get_height(), 28);
  EXPECT_EQ(tile->get_tooltip_text(), "Reload");
  // The paintable's C object is checked to be an icon paintable before its icon name is read.
  auto* icon = GTK_ICON_PAINTABLE(tile->image().get_paintable()->gobj());
  ASSERT_TRUE(GTK_IS_ICON_PAINTABLE(icon));
  EXPECT_STREQ(gtk_icon_paintable_get_icon_name(icon), "view-refresh-symbolic");
  EXPECT_EQ(tile->image().get_width(), 14);
  EXPECT_EQ(testing::boundsIn(*leading, *box).get_x(), 0);
  const auto c = testing::boundsIn(*centered, *box);
  // The centred mark's middle lies within 1 of 200, half the 400 width it was shown in.
  EXPECT_NEAR(c.get_x() + c.get_width() / 2.0, 200, 1);
  EXPECT_EQ(leading->image().get_width(), 38);
  // At 400 wide both lines of the leading mark fit at their natural size, so neither is
  // ellipsized.
  for (auto* label : {&leading->title(), &leading->subtitle()}) {
    EXPECT_FALSE(label->get_layout()->is_ellipsized()) << label->get_text();
  }
}

// The wordmark's lines carry their letter tracking, and a line offered less than its width shrinks (down to 0.85)
// before it ends with an ellipsis.
TEST_F(DesignControlsTest, LogoMarkLinesAreTrackedAndShrinkBeforeTheyEllipsize) {
  const struct {
    const char* text;
    const char* cssClass;
    double tracking;
  } lines[] = {{"TAMBERLYNE", "tb-logo-title", TamberlyneLogoMark::kTitleTracking},
               {"PROXY BROWSER", "tb-logo-subtitle", TamberlyneLogoMark::kSubtitleTracking}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    // Measures the horizontal natural width with no height constraint (for-size -1). The baselines
    // are read into b1 and b2 and ignored.
    auto naturalWidth = [](Gtk::Widget& widget) {
      int minimum = 0, natural = 0, b1 = -1, b2 = -1;
      widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
      return natural;
    };
    // Two measured widgets with the same CSS class: the tracked line and a plain label. They
    // should differ by the tracking times the letter count, e.g. 10 letters at tracking t differ
    // by 10t, within 1.5.
    TamberlyneLogoMark::Line probe(line.text, line.tracking);
    Gtk::Label plain(line.text);
    probe.label().add_css_class(line.cssClass);
    plain.add_css_class(line.cssClass);
    // The whole line's natural width is the base for each width offered below.
    const int natural = naturalWidth(probe);
    const double letters = g_utf8_strlen(line.text, -1);
    EXPECT_NEAR(naturalWidth(probe.label()) - naturalWidth(plain), line.tracking * letters, 1.5)
        << "the tracking widens the line";

    const struct {
      int width;
      double scale;
      bool ellipsized;
    } offers[] = {{natural + 40, 1.0, false},
                  {static_cast<int>(natural * 0.92), 0.92, false},
                  {static_cast<int>(natural * 0.6), TamberlyneLogoMark::kMinimumScale, true}};
    for (const auto& offer : offers) {
      SCOPED_TRACE("offered " + std::to_string(offer.width) + " of " + std::to_string(natural));
      // Each offer gets its own window, so a width allocated for one offer cannot carry over to
      // the next.
      Gtk::Window window;
      window.set_decorated(false);
      window.set_default_size(offer.width, -1);
      auto* shown = Gtk::make_managed<TamberlyneLogoMark::Line>(line.text, line.tracking);
      shown->label().add_css_class(line.cssClass);
      window.set_child(*shown);
      window.present();
      ASSERT_TRUE(testing::pumpUntil([&] { return shown->get_mapped(); }));
      testing::pumpFrames(window, 1);
      EXPECT_EQ(window.get_width(), offer.width);
      EXPECT_NEAR(shown->scale(), offer.scale, 0.01);
      EXPECT_EQ(shown->label().get_layout()->is_ellipsized(), offer.ellipsized);
      // The drawn width is the label's allocation times its scale, and it must fit inside the
      // offered width, with 0.5 allowed for rounding.
      EXPECT_LE(shown->label().get_width() * shown->scale(), offer.width + 0.5) << "drawn within the line";
      window.destroy();
    }
  }
}

// The toolbar's symbols and the spinner are drawn from the theme's pre-rendered renditions, recoloured like any
// symbolic icon, and drawing them maps no vector renderer into the process.
TEST_F(DesignControlsTest, ToolbarSymbolsAndTheSpinnerAreRecolouredRastersWithoutAVectorRenderer) {
  auto css = Gtk::CssProvider::create();
  // At user priority this rule overrides the theme. The box's colour is pure red, which the tile
  // and the spinner inside it are expected to draw in.
  css->load_from_data(".tb-red { color: rgb(255, 0, 0); }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_USER);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  box->add_css_class("tb-red");
  auto* tile = Gtk::make_managed<BrowserToolbarIconButtonStyle>("chevron.left", "Back");
  auto* spinner = Gtk::make_managed<TamberlyneSpinner>();
  spinner->setSpinning(true);
  box->append(*tile);
  box->append(*spinner);
  box->set_halign(Gtk::Align::START);
  show(*box, 200);
  // The snapshot below is only valid once the box has actually been drawn.
  ASSERT_TRUE(testing::waitUntilDrawn(*box));

  const testing::WidgetImage image(*box);
  ASSERT_TRUE(image.failure().empty()) << image.failure();
  // The tile's symbol: the theme's recolourable raster rendition.
  auto* symbol = GTK_ICON_PAINTABLE(tile->image().get_paintable()->gobj());
  ASSERT_TRUE(GTK_IS_ICON_PAINTABLE(symbol));
  EXPECT_TRUE(gtk_icon_paintable_is_symbolic(symbol));
  // g_autoptr drops the reference to the file and g_autofree frees the URI at scope end.
  g_autoptr(GFile) file = gtk_icon_paintable_get_file(symbol);
  ASSERT_NE(file, nullptr);
  g_autofree char* uri = g_file_get_uri(file);
  // A ".symbolic.png" file is a raster rendition that GTK recolours as a symbolic icon, not a
  // vector image.
  EXPECT_TRUE(g_str_has_suffix(uri, ".symbolic.png")) << uri;

  // The spinner, drawn in the red around it.
  const auto bounds = testing::boundsIn(*spinner, *box);
  int inked = 0, red = 0;
  for (int y = bounds.get_y(); y < bounds.get_y() + bounds.get_height(); ++y) {
    for (int x = bounds.get_x(); x < bounds.get_x() + bounds.get_width(); ++x) {
      const auto pixel = image.pixel(x, y);
      // Pixels with alpha under 200 are skipped. Antialiased edges blend red with the background
      // and would fail the pure-red test.
      if (pixel.a < 200) continue;  // the edges, blended with the background
      ++inked;
      if (pixel.r > 240 && pixel.g < 16 && pixel.b < 16) ++red;
    }
  }
  EXPECT_GT(inked, 10) << "the spinner is drawn";
  // Every opaque pixel must be red, and more than 10 of them must exist, so a blank or wrongly
  // coloured spinner both fail.
  EXPECT_EQ(red, inked) << "in the colour its style gives";

  // The process's own memory map lists every loaded library by path. If librsvg appeared there,
  // something would have loaded a vector renderer.
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mapped.find("librsvg"), std::string::npos);
  // The red provider is removed so it cannot colour widgets in later tests in the same process.
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), css);
}

// The spinner turns only while it is spinning and on screen, a twelfth of a turn per step.
TEST_F(DesignControlsTest, SpinnerTurnsInStepsOnlyWhileSpinningAndOnScreen) {
  auto* spinner = Gtk::make_managed<TamberlyneSpinner>();
  spinner->set_halign(Gtk::Align::START);
  spinner->setSpinning(true);
  // Spinning is requested, but the spinner is not mapped yet, so it does not turn.
  EXPECT_FALSE(spinner->isTurning());  // not on screen yet
  show(*spinner, 100);
  EXPECT_EQ(spinner->get_width(), TamberlyneSpinner::kSize);
  EXPECT_TRUE(spinner->isTurning());
  const int first = spinner->step();
  ASSERT_TRUE(testing::pumpUntil([&] { return spinner->step() != first; }, 2000));
  // Each step advances by one and wraps modulo kSteps, so from the last step the next one is 0.
  EXPECT_EQ(spinner->step(), (first + 1) % TamberlyneSpinner::kSteps);

  // Hiding the spinner stops the turning at once, as the check without pumping shows. Showing it
  // again resumes turning once it is mapped.
  spinner->set_visible(false);
  EXPECT_FALSE(spinner->isTurning());
  spinner->set_visible(true);
  ASSERT_TRUE(testing::pumpUntil([&] { return spinner->get_mapped(); }));
  EXPECT_TRUE(spinner->isTurning());

  spinner->setSpinning(false);
  EXPECT_FALSE(spinner->isTurning());
  const int stopped = spinner->step();
  // Pumps for 300 to prove no step happens after spinning stops.
  testing::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(spinner->step(), stopped);
}

// Each image is picked at twice the size it is shown at: the smallest rendition for that size or, past the
// largest, the largest.
TEST_F(DesignControlsTest, CatalogueImagesComeAtTwiceTheirShownSize) {
  // At 38 shown, 76 pixels are wanted and the 76 rendition fits. At 20, 40 are wanted and 76 is
  // the smallest at least that size. At 64, 128 are wanted and 256 is chosen. At 512, 1024 are
  // wanted, which is past the largest, so 256 is used.
  const struct {
    std::string_view name;
    int shownAt;
    int pixels;
  } cases[] = {
      {AssetCatalog::kLogoImage, 38, 76},  {AssetCatalog::kLogoImage, 128, 256}, {AssetCatalog::kLogoImage, 20, 76},
      {AssetCatalog::kLogoImage, 64, 256}, {AssetCatalog::kLogoImage, 512, 256}, {AssetCatalog::kSearchImage, 16, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.shownAt));
    const auto path = DesignAssets::imageResourcePath(c.name, c.shownAt);
    EXPECT_TRUE(path.ends_with(".png")) << path;
    // Loads the picked rendition from the application's resources and checks its pixel size, not
    // just its path.
    const auto texture = Gdk::Texture::create_from_resource(path);
    EXPECT_EQ(texture->get_width(), c.pixels);
    EXPECT_EQ(texture->get_height(), c.pixels);
  }
}

TEST_F(DesignControlsTest, SystemModeFollowsTheDesktopSchemeAndStockVariant) {
  // takePortalValue feeds the host a value as if the desktop settings portal had sent it.
  GtkAppearanceHost host;
  auto tm = themeManager("system", &host);
  // Applies the stored system mode once, so windows and GTK settings start from it before desktop
  // changes arrive.
  tm->applyAppearanceToAllWindows(tm->mode.get());
  auto settings = Gtk::Settings::get_default();
  int changes = 0;
  tm->appearanceChanged().connect([&] { ++changes; });

  // The expected results: value 1 resolves to dark, sets GTK's prefer-dark property, and fires
  // appearanceChanged once.
  host.takePortalValue(1);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::dark);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(changes, 1);
  host.takePortalValue(0);  // no preference reads as light
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::light);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());

  // Under an explicit dark mode the desktop's next value is ignored: prefer-dark stays true and
  // the scheme stays dark.
  tm->commitMode(AppearanceMode::dark);  // an explicit mode ignores the desktop
  host.takePortalValue(2);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::dark);
  tm->commitMode(AppearanceMode::light);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
}

// GTK parses its whole theme again whenever the stock variant's property is notified, even with the value it had:
// applying the appearance the windows already have must not notify it.
TEST_F(DesignControlsTest, ApplyingTheAppearanceTheWindowsHaveLeavesGtksThemeAlone) {
  GtkAppearanceHost host;
  auto tm = themeManager("light", &host);
  auto settings = Gtk::Settings::get_default();
  // Starts from false, so any later write that notifies the property is counted.
  settings->property_gtk_application_prefer_dark_theme() = false;
  int notifications = 0;
  // The connection captures `notifications` by reference. ScopedConnection ties its lifetime to
  // this test's scope.
  core::ScopedConnection watch =
      settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([&] { ++notifications; });

  // Re-applying light, committing light again, and a dark desktop under explicit light must all
  // leave the property untouched: the count stays 0.
  tm->applyAppearanceToAllWindows(tm->mode.get());
  tm->commitMode(AppearanceMode::light);
  host.takePortalValue(1);  // the desktop turns dark; an explicit light mode ignores it
  EXPECT_EQ(notifications, 0);
  tm->commitMode(AppearanceMode::dark);
  EXPECT_EQ(notifications, 1);
  // The desktop was last reported dark, so switching to system keeps dark. No second notification
  // is expected, even after re-applying.
  tm->commitMode(AppearanceMode::system);  // the desktop is dark too
  tm->applyAppearanceToAllWindows(tm->mode.get());
  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  // Under system mode the desktop turning light is the one change left, taking the count to 2 and
  // the property to false.
  host.takePortalValue(0);
  EXPECT_EQ(notifications, 2);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
}

// A settings preview shows on the stock variant too (the engine's light or dark preference for pages follows it) and
// leaves with the preview: a cancellation returns to the saved mode, and saving the previewed mode keeps the variant
// without turning it back to the mode before on the way.
TEST_F(DesignControlsTest, APreviewShowsOnTheStockVariantUntilItIsCancelledOrSaved) {
  GtkAppearanceHost host;
  auto tm = themeManager("light", &host);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = false;
  tm->applyAppearanceToAllWindows(tm->mode.get());
  std::vector<bool> shown;  // each value the variant takes
  core::ScopedConnection watch = settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
      [&] { shown.push_back(settings->property_gtk_application_prefer_dark_theme().get_value()); });

  // Expected sequence: the dark preview sets true, the cancel returns to the saved light (false),
  // and the second dark preview sets true. The commit of the same dark mode must add nothing, so
  // three values in all.
  tm->previewMode.set(AppearanceMode::dark);
  tm->cancelPreview();
  tm->previewMode.set(AppearanceMode::dark);
  tm->commitMode(AppearanceMode::dark);
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  tm->previewMode.set(AppearanceMode::light);
  // The light preview writes false. Clearing the preview returns to the committed dark, writing
  // true.
  tm->previewMode.set(std::nullopt);  // a preview left without a commit or a cancellation
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true}));
  // Sets the shared default GTK settings back to light for the tests that follow.
  tm->commitMode(AppearanceMode::light);
}

// Without a settings portal the desktop switches its colour scheme by switching the GTK theme (XSettings).
TEST_F(DesignControlsTest, SystemModeFollowsALiveThemeChangeWhereThereIsNoPortal) {
  auto settings = Gtk::Settings::get_default();
  // The desktop's theme name is saved here and written back at the end, since GTK settings are
  // shared by the whole process.
  const Glib::ustring desktopTheme = settings->property_gtk_theme_name().get_value();
  settings->property_gtk_theme_name() = "Adwaita";
  GtkAppearanceHost host;
  // The test only makes sense with no portal answer, because then the theme name is the sole
  // source of the desktop scheme.
  ASSERT_FALSE(host.portalColorScheme().has_value()) << "the test bus has no settings portal";
  auto tm = themeManager("system", &host);
  tm->applyAppearanceToAllWindows(tm->mode.get());
  int changes = 0;
  tm->appearanceChanged().connect([&] { ++changes; });

  // Switching to a theme named "…-dark" is read as a dark desktop. System mode follows it, sets
  // prefer-dark, and fires one change.
  settings->property_gtk_theme_name() = "Adwaita-dark";
  EXPECT_EQ(host.systemColorScheme(), ColorScheme::dark);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::dark);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(changes, 1);
  settings->property_gtk_theme_name() = "HighContrast";  // any theme not named "…-dark" reads as light
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::light);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  // Moving from one light theme to another resolves to the same scheme, so no change is reported.
  settings->property_gtk_theme_name() = "Adwaita";
  EXPECT_EQ(changes, 2) << "light to light changes nothing";

  // Once the portal has given a value, later theme-name changes are ignored: the scheme stays
  // light and the count stays 2.
  host.takePortalValue(0);  // once a portal answers, it speaks for the desktop
  settings->property_gtk_theme_name() = "Adwaita-dark";
  EXPECT_EQ(tm->resolvedColorScheme(), ColorScheme::light);
  EXPECT_EQ(changes, 2);
  settings->property_gtk_theme_name() = desktopTheme;
  // Restores the theme name saved above and commits light, so the shared settings are back where
  // later tests expect.
  tm->commitMode(AppearanceMode::light);
}

}  // namespace
}  // namespace tamberlyne::design::gtk
