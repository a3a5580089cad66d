// The address bar's symbols and clear button on real GTK: their colours come from the palette of the window's
// root (so a dark preview over a light desktop theme shows them), and the clear button grows in from 0.9 while it
// fades in, and leaves the same way, on the frame clock (at once with animations off).
#include "ChromeGtkFixture.h"
#include "KeyPresser.h"
#include "chrome/ToolbarPresentation.h"
#include "chrome/gtk/BrowserAddressBarView.h"

namespace tamberlyne::chrome::gtk {
namespace {

using design::ColorScheme;

design::Color colorOf(Gtk::Widget& widget) {
  GdkRGBA rgba;
  gtk_style_context_get_color(gtk_widget_get_style_context(widget.gobj()), &rgba);
  return {rgba.red, rgba.green, rgba.blue, rgba.alpha};
}

void expectNear(const design::Color& actual, const design::Color& expected) {
  EXPECT_NEAR(actual.red, expected.red, 0.002);
  EXPECT_NEAR(actual.green, expected.green, 0.002);
  EXPECT_NEAR(actual.blue, expected.blue, 0.002);
  EXPECT_NEAR(actual.alpha, expected.alpha, 0.002);
}

class AddressBarLookTest : public ChromeGtkFixture {
 protected:
  AddressBarLookTest() {
    darkBefore = settings->property_gtk_application_prefer_dark_theme().get_value();
    settings->property_gtk_application_prefer_dark_theme() = false;  // the desktop's theme stays light
    state = makeState();
    state->addTab(browser::Url::parse("about:blank"));
    box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom,
                        &Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end})
      (box->*margin)(12);
    bar = Gtk::make_managed<BrowserAddressBarView>();
    bar->set_size_request(480, -1);
    bar->setTab(state->tabs.get().front());
    box->append(*bar);
    box->append(elsewhere);
  }
  ~AddressBarLookTest() override { settings->property_gtk_application_prefer_dark_theme() = darkBefore; }

  // Shows the bar without focus or text, in a window that holds the keyboard focus (the field's focus needs it).
  void showBar(ColorScheme scheme) {
    state->tabs.get().front()->addressText.set("");
    show(*box, scheme);
    ASSERT_TRUE(testing::KeyPresser::focus(*window));
    elsewhere.grab_focus();
    ASSERT_TRUE(restsSoon());
    ASSERT_FALSE(bar->isFocused());
  }

  // Focuses the field with text in it: the clear button is asked for.
  void editText() {
    bar->entry().grab_focus();
    state->tabs.get().front()->addressText.set("example.org");
  }
  bool restsSoon() { return testing::pumpUntil([&] { return !bar->isAnimating(); }, 15000); }

  bool darkBefore = false;
  std::shared_ptr<browser::BrowserWindowState> state;
  Gtk::Box* box = nullptr;
  BrowserAddressBarView* bar = nullptr;
  Gtk::Button elsewhere{"Elsewhere"};
};

TEST_F(AddressBarLookTest, SymbolsTakeThePalettesTextColourAlsoInADarkPreviewOverALightTheme) {
  setAnimations(false);
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
    const design::AppTheme& palette = theme(scheme);
    showBar(scheme);
    editText();
    ASSERT_TRUE(bar->isFocused());
    ASSERT_TRUE(bar->clearFrame().get_visible());
    testing::pumpFrames(*window, 2);
    expectNear(colorOf(bar->schemeIcon()), palette.textPrimary().withOpacity(0.8));
    expectNear(colorOf(*bar->clearButton().get_child()), palette.textPrimary().withOpacity(0.45));
    const testing::WidgetImage image(*bar);
    const std::string name = std::string("address-bar-") + (scheme == ColorScheme::dark ? "dark" : "light") + ".png";
    EXPECT_TRUE(image.savePng(screenshotPath(name))) << name;
  }
}

TEST_F(AddressBarLookTest, ClearButtonGrowsInFromNineTenthsWhileFadingInAndLeavesTheSameWay) {
  setAnimations(true);
  showBar(ColorScheme::light);
  EXPECT_FALSE(bar->clearFrame().get_visible()) << "no space kept while it is not asked for";
  editText();
  ASSERT_TRUE(bar->isFocused());
  EXPECT_TRUE(bar->clearFrame().get_visible());
  EXPECT_TRUE(bar->isAnimating());
  EXPECT_EQ(bar->clearFrame().fade(), 0.0);
  EXPECT_EQ(bar->clearFrame().scale(), kClearButtonEntranceScale);
  ASSERT_TRUE(restsSoon());
  EXPECT_EQ(bar->clearFrame().fade(), 1.0);
  EXPECT_EQ(bar->clearFrame().scale(), 1.0);
  EXPECT_TRUE(bar->clearButton().get_can_target());

  elsewhere.grab_focus();
  ASSERT_FALSE(bar->isFocused());
  EXPECT_TRUE(bar->clearFrame().get_visible()) << "it stays while it fades out";
  EXPECT_FALSE(bar->clearButton().get_can_target());
  EXPECT_TRUE(bar->isAnimating());
  ASSERT_TRUE(restsSoon());
  EXPECT_FALSE(bar->clearFrame().get_visible());

  setAnimations(false);
  editText();
  EXPECT_FALSE(bar->isAnimating());
  EXPECT_EQ(bar->clearFrame().fade(), 1.0);
  EXPECT_EQ(bar->clearFrame().scale(), 1.0);
}

}  // namespace
}  // namespace tamberlyne::chrome::gtk
