// The control gallery: every control of the design system in each state, in light and in dark, saved as
// gallery-light.png and gallery-dark.png in the build folder, with pixel checks that the palettes reach the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "GtkTestSupport.h"
#include "WidgetImage.h"
#include "TestSupport.h"
#include "design/AssetCatalog.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/ThemeManager.h"
#include "design/WindowGradient.h"
#include "design/gtk/BrandThemedRoot.h"
#include "design/gtk/BrowserToolbarIconButtonStyle.h"
#include "design/gtk/CardContainer.h"
#include "design/gtk/DesignAssets.h"
#include "design/gtk/GlassPillToggle.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "design/gtk/InfoAlertChrome.h"
#include "design/gtk/MaxWidthFrame.h"
#include "design/gtk/TamberlyneAppButton.h"
#include "design/gtk/TamberlyneDivider.h"
#include "design/gtk/TamberlyneLogoMark.h"
#include "design/gtk/TamberlyneMenuPicker.h"
#include "design/gtk/TamberlyneTextField.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::design::gtk {
namespace {

using testing::Rgba8;
using ButtonType = TamberlyneAppButton::ButtonType;

// Widgets the checks look at, filled in by the gallery's factory.
struct Probes {
  // Raw pointers into the gallery tree, which the window's root owns. They are valid only while
  // that tree lives, and buildGallery resets them each time it runs.
  TamberlyneAppButton* primary = nullptr;
  TamberlyneAppButton* ownDisabledPrimary = nullptr;
  TamberlyneAppButton* boxDisabledPrimary = nullptr;
  TamberlyneTextField* focusedField = nullptr;
  TamberlyneTextField* disabledField = nullptr;  // also given the focus look: disabled must win
  std::vector<GlassPillToggle*> toggles;
};

// Returns a managed label by reference. Whichever container appends it takes ownership.
Gtk::Label& caption(const Glib::ustring& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class("tb-text-secondary");
  label->add_css_class("tb-font-heading1");
  label->set_halign(Gtk::Align::START);
  return *label;
}

// A managed horizontal box, vertically centred, so mixed-height controls line up in one row.
Gtk::Box& row(int spacing = 16) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
  box->set_valign(Gtk::Align::CENTER);
  return *box;
}

// One column per state: normal, pressed, hovered, own flag disabled, disabled by its container.
Gtk::Widget& buttonRow(ButtonType type, const Glib::ustring& title, Probes& probes) {
  auto& box = row();
  // The row's caption names the button type through toString.
  box.append(caption(std::string(toString(type))));
  for (const char* state : {"normal", "pressed", "hover", "disabled", "in disabled box"}) {
    const std::string s = state;
    // Only the "disabled" column sets the button's own flag. The "in disabled box" column disables
    // its container instead, so the two disabled looks can be compared.
    auto* button = Gtk::make_managed<TamberlyneAppButton>(title, type, CustomWidth::fixed(130), 38, s == "disabled");
    // Forcing the ACTIVE or PRELIGHT state flag draws the pressed or hovered look without a
    // pointer.
    if (s == "pressed") button->set_state_flags(Gtk::StateFlags::ACTIVE, false);
    if (s == "hover") button->set_state_flags(Gtk::StateFlags::PRELIGHT, false);
    // Only the primary row records probes, so the later secondary and destructive rows never
    // overwrite them.
    if (type == ButtonType::primaryLarge) {
      if (s == "normal") probes.primary = button;
      if (s == "disabled") probes.ownDisabledPrimary = button;
      if (s == "in disabled box") probes.boxDisabledPrimary = button;
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    column->append(caption(state));
    column->append(*button);
    if (s == "in disabled box") column->set_sensitive(false);
    box.append(*column);
  }
  return box;
}

Gtk::Widget& fieldRow(TamberlyneTextFieldType type, Probes& probes) {
  auto& box = row(12);
  for (const char* state : {"placeholder", "text", "focused", "disabled"}) {
    const std::string s = state;
    // Only launcher fields get a title, the state name itself. Browser fields get none.
    const auto title = type == TamberlyneTextFieldType::launcherAddress ? std::optional<Glib::ustring>(s)
                                                                        : std::nullopt;
    auto* field = Gtk::make_managed<TamberlyneTextField>(type, "Enter address", title);
    field->set_size_request(200, -1);
    if (s != "placeholder") field->setText("tamberlyne.org");
    if (s == "disabled") {
      field->set_sensitive(false);
      // The disabled field also gets the focus-within flag, so the pixel check can show the
      // disabled outline wins over the focus outline.
      field->row().set_state_flags(Gtk::StateFlags::FOCUS_WITHIN, false);
      if (type == TamberlyneTextFieldType::launcherAddress) probes.disabledField = field;
    }
    // The launcher's focused field is given real focus by the test later. The browser's focused
    // field only has the flag forced here.
    if (s == "focused" && type == TamberlyneTextFieldType::launcherAddress) probes.focusedField = field;
    if (s == "focused" && type == TamberlyneTextFieldType::browserAddress) {
      field->row().set_state_flags(Gtk::StateFlags::FOCUS_WITHIN, false);
    }
    if (type == TamberlyneTextFieldType::launcherAddress) {
      auto* icon = Gtk::make_managed<Gtk::Image>();
      // The search image is asked for at 16 shown, so the catalogue picks the 32-pixel rendition,
      // and set_pixel_size keeps it drawn at 16.
      icon->set_from_resource(DesignAssets::imageResourcePath(AssetCatalog::kSearchImage, 16));
      icon->set_pixel_size(16);
      field->setLeading(*icon);
    } else {
      auto* clear = Gtk::make_managed<Gtk::Image>();
      clear->set_from_icon_name("edit-clear-symbolic");
      clear->add_css_class("tb-text-secondary");
      field->addTrailing(*clear);
    }
    box.append(*field);
  }
  return box;
}

Gtk::Widget* buildGallery(Probes& probes) {
  // Clears every probe, including the toggle list, so a rebuild cannot leave pointers to widgets
  // from a dropped tree.
  probes = {};
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
  page->set_margin(28);

  auto& header = row();
  header.append(*Gtk::make_managed<TamberlyneLogoMark>());
  auto* title = Gtk::make_managed<Gtk::Label>("Control gallery");
  title->add_css_class("tb-font-title1");
  title->add_css_class("tb-text-primary");
  title->set_hexpand(true);
  title->set_halign(Gtk::Align::END);
  header.append(*title);
  page->append(header);

  page->append(buttonRow(ButtonType::primaryLarge, "Launch", probes));
  page->append(buttonRow(ButtonType::secondaryLarge, "Cancel", probes));
  page->append(buttonRow(ButtonType::destructivePrimaryLarge, "Quit", probes));
  auto& widths = row();
  widths.append(*Gtk::make_managed<TamberlyneAppButton>("Padded 16", ButtonType::primaryLarge,
                                                        CustomWidth::padded(16), 38));
  widths.append(*Gtk::make_managed<TamberlyneAppButton>("A long title wraps in a fixed width",
                                                        ButtonType::secondaryLarge, CustomWidth::fixed(150), 44));
  auto* full = Gtk::make_managed<TamberlyneAppButton>("Full width", ButtonType::primaryLarge, CustomWidth::full(), 38);
  widths.append(*full);
  page->append(widths);

  page->append(fieldRow(TamberlyneTextFieldType::launcherAddress, probes));
  page->append(fieldRow(TamberlyneTextFieldType::browserAddress, probes));

  auto& cards = row(24);
  auto* card = Gtk::make_managed<CardContainer>(20);
  auto* cardContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  auto* cardTitle = Gtk::make_managed<Gtk::Label>("General");
  cardTitle->add_css_class("tb-font-heading4");
  cardTitle->add_css_class("tb-text-primary");
  cardTitle->set_halign(Gtk::Align::START);
  cardContent->append(*cardTitle);
  auto& pickers = row(10);
  // An int picker whose labels are the numbers formatted as text, at a fixed width of 110, with 5
  // selected.
  auto* picker = Gtk::make_managed<TamberlyneMenuPicker<int>>(std::vector<int>{1, 3, 5, 10, 20},
                                                             [](int n) { return Glib::ustring::format(n); }, 110);
  picker->setSelection(5);
  // A string picker given std::nullopt instead of a width and a trailing true, with "US" selected.
  auto* disabledPicker = Gtk::make_managed<TamberlyneMenuPicker<std::string>>(
      std::vector<std::string>{"UK", "US"}, [](const std::string& s) { return Glib::ustring(s); }, std::nullopt,
      true);
  disabledPicker->setSelection("US");
  pickers.append(caption("picker"));
  pickers.append(*picker);
  pickers.append(caption("disabled"));
  pickers.append(*disabledPicker);
  cardContent->append(pickers);
  cardContent->append(*Gtk::make_managed<TamberlyneDivider>());
  auto& toggles = row(10);
  // Covers the four combinations of on/off and enabled/disabled. Each toggle goes into the probes,
  // so the test can finish their animations before drawing.
  for (const auto& [on, disabled] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    auto* toggle = Gtk::make_managed<GlassPillToggle>(on, disabled);
    probes.toggles.push_back(toggle);
    toggles.append(*toggle);
  }
  cardContent->append(toggles);
  auto& tiles = row(8);
  for (const char* symbol : {"chevron.left", "chevron.right", "arrow.clockwise", "plus"}) {
    tiles.append(*Gtk::make_managed<BrowserToolbarIconButtonStyle>(symbol, symbol));
  }
  auto* hovered = Gtk::make_managed<BrowserToolbarIconButtonStyle>("square.on.square", "Duplicate");
  hovered->set_state_flags(Gtk::StateFlags::PRELIGHT, false);
  tiles.append(caption("hover"));
  tiles.append(*hovered);
  cardContent->append(tiles);
  card->setContent(*cardContent);
  card->set_valign(Gtk::Align::START);
  cards.append(*card);

  auto* alert = Gtk::make_managed<InfoAlertChrome>(380, 440);
  auto* alertText = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  auto* alertTitle = Gtk::make_managed<Gtk::Label>("Update required");
  alertTitle->add_css_class("tb-font-heading4");
  alertTitle->add_css_class("tb-text-primary");
  auto* alertBody = Gtk::make_managed<Gtk::Label>("A newer version is required to keep browsing. The alert card keeps "
                                                  "its width between its minimum and maximum.");
  alertBody->set_wrap(true);
  alertBody->add_css_class("tb-text-secondary");
  alertText->append(*alertTitle);
  alertText->append(*alertBody);
  alertText->append(*Gtk::make_managed<TamberlyneAppButton>("Update", ButtonType::primaryLarge, CustomWidth::full(), 38));
  alert->setContent(*alertText);
  alert->set_valign(Gtk::Align::START);
  cards.append(*alert);
  page->append(cards);
  return page;
}

// Scales 0..1 to 0..255 with rounding, e.g. 0.35 × 255 = 89.25 gives 89.
int channel(double c) { return static_cast<int>(std::lround(c * 255)); }

// The colour `top` gives over an opaque `bottom`.
Rgba8 over(const Color& top, const Color& bottom) {
  // Source-over blending per channel onto an opaque base: t·alpha + b·(1 − alpha). For example, a
  // channel at 1.0 with alpha 0.35 over 0 gives 0.35, which is 89.
  const auto mix = [&](double t, double b) { return channel(t * top.alpha + b * (1 - top.alpha)); };
  return {mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 255};
}
// Drops the alpha. Used for colours expected to reach the screen unblended.
Rgba8 opaque(const Color& c) { return {channel(c.red), channel(c.green), channel(c.blue), 255}; }
Rgba8 over(const Color& top, const Rgba8& bottom) {
  // Turns a sampled 8-bit pixel back into 0..1 components, so a translucent colour can be blended
  // over what was actually drawn behind it.
  return over(top, Color{bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0, 1});
}

// Allows 3 per channel for rounding and antialiasing. Alpha must be exactly 255, as every sampled
// point should be opaque.
void expectPixel(const Rgba8& actual, const Rgba8& expected, const std::string& what, int tolerance = 3) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_EQ(actual.a, 255) << what;
}

// Every test runs once with light and once with dark as the stored mode.
class DesignGalleryTest : public ::testing::TestWithParam<AppearanceMode> {
 protected:
  static void SetUpTestSuite() {
    testing::ensureGtkWithSoftwareRenderer();
    ThemeStyleProvider::install(TamberlyneLightTheme(), TamberlyneDarkTheme());
  }
  // The mode under test is the stored one, applied to every window.
  DesignGalleryTest() { themeManager.applyAppearanceToAllWindows(themeManager.mode.get()); }

  testing::MemoryKeyValueStore store;
  // Members are built in declaration order: store, stored, host, then themeManager. `stored`
  // exists only so its initialiser writes the mode into the store before themeManager reads it.
  // Placing it after themeManager would leave the manager with no stored mode.
  bool stored = (store.values["AppearanceMode"] = std::string(toString(GetParam())), true);
  GtkAppearanceHost host;
  ThemeManager themeManager{std::make_shared<TamberlyneLightTheme>(), std::make_shared<TamberlyneDarkTheme>(), store,
                            &host};
};

TEST_P(DesignGalleryTest, EveryControlInEveryStateReachesTheScreen) {
  const AppearanceMode mode = GetParam();
  const bool dark = mode == AppearanceMode::dark;

  Probes probes;
  Gtk::Window window;
  window.set_decorated(false);
  // The factory refills the probes each time it runs.
  auto& root = applyAppTheme(window, themeManager, [&probes] { return buildGallery(probes); });
  window.present();
  ASSERT_TRUE(testing::pumpUntil([&] { return window.get_mapped() && window.get_width() > 0; }));
  // A null probe means the factory has not run, and every check below would dereference it.
  ASSERT_NE(probes.focusedField, nullptr);
  probes.focusedField->entry().grab_focus();
  // Finishes the toggles' slides, so they are drawn at their final positions.
  for (auto* toggle : probes.toggles) toggle->finishAnimation();
  // Without a window manager, and with other test windows on the same display, the window may never be active or
  // may lose focus while it draws: show the focus look all the same, until a drawn frame keeps it.
  const auto hasFocusLook = [&] {
    return (probes.focusedField->row().get_state_flags() & Gtk::StateFlags::FOCUS_WITHIN) ==
           Gtk::StateFlags::FOCUS_WITHIN;
  };
  // Up to 10 tries: put the focus flag back if it was lost, pump a frame, and stop once the flag
  // has lasted through a frame.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!hasFocusLook()) probes.focusedField->row().set_state_flags(Gtk::StateFlags::FOCUS_WITHIN, false);
    testing::pumpFrames(window);
    if (hasFocusLook()) break;
  }
  ASSERT_TRUE(hasFocusLook());

  const testing::WidgetImage image(window);
  // Saved under TB_GALLERY_DIR with the mode in the name, so the light and dark runs write
  // separate images.
  const std::string path = std::string(TB_GALLERY_DIR) + "/gallery-" + std::string(toString(mode)) + ".png";
  ASSERT_TRUE(image.savePng(path)) << path;
  ASSERT_NE(ThemeStyleProvider::installed(), nullptr);
  // The installed theme CSS must have parsed with no errors, or some styles checked below could be
  // missing.
  EXPECT_TRUE(ThemeStyleProvider::installed()->parsingErrors().empty());
  EXPECT_TRUE(window.has_css_class(dark ? "tb-dark" : "tb-light"));
  EXPECT_TRUE(window.has_css_class("tb-branded"));
  // This window's root is built once, and its identity is expected to end in "-0".
  EXPECT_EQ(root.contentIdentity(), std::string(toString(mode)) + "-0");

  // The gradient's corners (a few pixels in, clear of any rounded window corner).
  const auto& stops = windowBackgroundGradient(dark).stops;
  // The gradient's first stop is expected at the top-left and its third at the bottom-right, each
  // sampled 3 to 4 pixels in.
  expectPixel(image.pixel(3, 3), opaque(stops[0]), "top-left gradient");
  expectPixel(image.pixel(image.width() - 4, image.height() - 4), opaque(stops[2]), "bottom-right gradient");

  // The primary button's fill, in the middle of its left cap, clear of the title.
  const auto button = testing::boundsIn(*probes.primary, window);
  // Half the height in from the left edge is the centre of the round left cap, clear of the title
  // text.
  expectPixel(image.pixel(button.get_x() + button.get_height() / 2, button.get_y() + button.get_height() / 2),
              opaque(*Color::fromHex("0088FF")), "primary fill");

  // The focused launcher field's outline: accent × 0.35 over the field's fill, at the middle of its top edge.
  const auto& theme = dark ? themeManager.darkTheme() : themeManager.lightTheme();
  const auto field = testing::boundsIn(probes.focusedField->row(), window);
  // The field's top row is its outline: the accent at 0.35 opacity over the control surface.
  expectPixel(image.pixel(field.get_x() + field.get_width() / 2, field.get_y()),
              over(theme.accent().withOpacity(0.35), theme.surfaceControl()), "focused field border");
  // Its fill just inside the outline is the control surface.
  expectPixel(image.pixel(field.get_x() + field.get_width() / 2, field.get_y() + 2), opaque(theme.surfaceControl()),
              "field fill");

  // A disabled field with the focus look: the disabled fill over the window, the disabled outline over that fill.
  const auto off = testing::boundsIn(probes.disabledField->row(), window);
  const int middle = off.get_x() + off.get_width() / 2;
  // Sampled 3 pixels above the field, outside it. The disabled fill is translucent, so its
  // expected colour depends on what is behind it.
  const Rgba8 behind = image.pixel(middle, off.get_y() - 3);
  const Rgba8 fill = image.pixel(middle, off.get_y() + 2);
  expectPixel(fill, over(theme.surfaceControl().withOpacity(0.7), behind), "disabled field fill");
  // The disabled outline, the stroke colour at 0.6, is blended over the fill as drawn, not over
  // the window.
  expectPixel(image.pixel(middle, off.get_y()), over(theme.strokeControl().withOpacity(0.6), fill),
              "disabled field border wins over focus");

  // Disabled by its own flag the primary button is its fill at 0.85 under 0.6 opacity; disabled by its container
  // it keeps the normal fill.
  const Color blue = *Color::fromHex("0088FF");
  const auto own = testing::boundsIn(*probes.ownDisabledPrimary, window);
  const int ownY = own.get_y() + own.get_height() / 2;
  // Combined opacity 0.85 × 0.6 = 0.51 over the background 3 pixels left of the button.
  expectPixel(image.pixel(own.get_x() + own.get_height() / 2, ownY),
              over(blue.withOpacity(0.85 * 0.6), image.pixel(own.get_x() - 3, ownY)), "own-disabled primary");
  const auto inBox = testing::boundsIn(*probes.boxDisabledPrimary, window);
  // A button disabled only by its container must keep its opaque normal fill.
  expectPixel(image.pixel(inBox.get_x() + inBox.get_height() / 2, inBox.get_y() + inBox.get_height() / 2),
              opaque(blue), "primary in a disabled container");
}

// Right to left, what the controls place or draw themselves starts at the leading (right) edge: the window's gradient
// runs from the top right, a switch that is on has its knob at the left, and a frame narrower than its room holds its
// child at the right.
TEST_P(DesignGalleryTest, RightToLeftWhatIsPlacedOrDrawnByHandStartsAtTheRight) {
  const AppearanceMode mode = GetParam();
  const bool dark = mode == AppearanceMode::dark;
  // Lays out and draws the widgets built below right to left.
  const testing::TextDirectionInScope inScope(Gtk::TextDirection::RTL);

  GlassPillToggle* toggles[2] = {};
  Gtk::Box* framed = nullptr;
  MaxWidthFrame* frame = nullptr;
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(400, 300);
  applyAppTheme(window, themeManager, [&] {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
    page->set_margin(28);
    // A reference to each array slot, so the assignment fills `toggles` itself.
    for (auto*& toggle : toggles) {
      toggle = Gtk::make_managed<GlassPillToggle>();
      toggle->set_halign(Gtk::Align::START);
      page->append(*toggle);
    }
    // Only the first toggle is on. The second stays off, so each knob end is checked once.
    toggles[0]->setOn(true);
    // The frame caps its child at 200. The 400-wide window less 2 × 28 of margin leaves 344, more
    // than 200.
    frame = Gtk::make_managed<MaxWidthFrame>(200);
    framed = Gtk::make_managed<Gtk::Box>();
    framed->set_size_request(-1, 20);
    frame->setChild(*framed);
    page->append(*frame);
    return page;
  });
  window.present();
  ASSERT_TRUE(testing::pumpUntil([&] { return window.get_mapped() && window.get_width() > 0; }));
  for (auto* toggle : toggles) toggle->finishAnimation();
  // Animations are finished first, then two frames are drawn, so the snapshot shows settled
  // positions.
  testing::pumpFrames(window, 2);
  const testing::WidgetImage image(window);
  const std::string path = std::string(TB_GALLERY_DIR) + "/gallery-rtl-" + std::string(toString(mode)) + ".png";
  ASSERT_TRUE(image.savePng(path)) << path;

  const auto& stops = windowBackgroundGradient(dark).stops;
  // Mirrored corners: the first stop now at the top-right, the third at the bottom-left.
  expectPixel(image.pixel(image.width() - 4, 3), opaque(stops[0]), "top-right gradient");
  expectPixel(image.pixel(3, image.height() - 4), opaque(stops[2]), "bottom-left gradient");

  const Rgba8 white{255, 255, 255, 255};
  for (const bool on : {true, false}) {
    const auto bounds = testing::boundsIn(*toggles[on ? 0 : 1], window);
    const int y = bounds.get_y() + bounds.get_height() / 2;
    // Samples 14 pixels in from each end of the toggle, on its vertical middle: one end should be
    // the white knob, the other the darker track.
    const int left = bounds.get_x() + 14, right = bounds.get_x() + bounds.get_width() - 14;
    expectPixel(image.pixel(on ? left : right, y), white, on ? "on: knob at the left" : "off: knob at the right");
    const auto track = image.pixel(on ? right : left, y);
    // A channel sum under 750 rules out white, showing the knob is not at that end.
    EXPECT_LT(track.r + track.g + track.b, 3 * 250) << "the other end shows the track";
  }

  const auto frameBounds = testing::boundsIn(*frame, window);
  const auto childBounds = testing::boundsIn(*framed, window);
  ASSERT_GT(frameBounds.get_width(), 200) << "room to spare";
  EXPECT_EQ(childBounds.get_width(), 200);
  // The child is 200 wide and its right edge meets the frame's right edge, so the spare room is on
  // the left.
  EXPECT_EQ(childBounds.get_x() + childBounds.get_width(), frameBounds.get_x() + frameBounds.get_width());
}

// Each instance is named by toString of its mode, so results read as light or dark.
INSTANTIATE_TEST_SUITE_P(Themes, DesignGalleryTest, ::testing::Values(AppearanceMode::light, AppearanceMode::dark),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace tamberlyne::design::gtk
