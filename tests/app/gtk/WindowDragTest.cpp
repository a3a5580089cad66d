// Dragging a window, with real presses through the X server: the window moves when the drag starts on its
// background, and stays where it is when the drag starts on a control (a button, a text field, the web view), which
// keeps the press for itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KeyPresser.h"
#include "WindowManagerFixture.h"
#include "launcher/gtk/LauncherView.h"
#include "updates/gtk/ForceUpdateWindowContent.h"

namespace tamberlyne::app {
namespace {

namespace tt = tamberlyne::testing;
using Keys = tt::KeyPresser;

constexpr int kDx = 40;
constexpr int kDy = 30;

Gtk::Widget* findWidget(Gtk::Widget& widget, const std::function<bool(Gtk::Widget&)>& matches) {
  if (matches(widget)) return &widget;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = findWidget(*child, matches)) return found;
  return nullptr;
}

// Whether the widget, or one of its ancestors, is a control that takes presses of its own.
bool inControl(Gtk::Widget* widget) {
  for (; widget; widget = widget->get_parent()) {
    if (GTK_IS_BUTTON(widget->gobj()) || GTK_IS_TEXT(widget->gobj()) || GTK_IS_EDITABLE(widget->gobj()) ||
        GTK_IS_DROP_DOWN(widget->gobj()))
      return true;
  }
  return false;
}

struct Press {
  std::string where;
  Gtk::Widget* widget;
  double x, y;  // in the widget
  bool moves;
};

class WindowDragTest : public WindowManagerFixture {
 protected:
  // Drags from each press by (kDx, kDy) and checks where the window went.
  void expectDrags(Gtk::Window& window, const std::vector<Press>& presses) {
    for (const auto& press : presses) {
      ASSERT_TRUE(Keys::focus(window));
      tt::pumpFrames(window);
      const auto before = Keys::screenFrame(window);
      ASSERT_TRUE(before) << press.where;
      Keys::drag(*press.widget, press.x, press.y, kDx, kDy);
      tt::pumpMainLoop();
      const auto after = Keys::screenFrame(window);
      ASSERT_TRUE(after) << press.where;
      const int dx = after->get_x() - before->get_x(), dy = after->get_y() - before->get_y();
      if (press.moves) {
        EXPECT_NEAR(dx, kDx, 2) << press.where << ": the window follows the pointer";
        EXPECT_NEAR(dy, kDy, 2) << press.where << ": the window follows the pointer";
      } else {
        EXPECT_EQ(dx, 0) << press.where << ": the control keeps the press";
        EXPECT_EQ(dy, 0) << press.where << ": the control keeps the press";
      }
    }
  }
};

TEST_F(WindowDragTest, TheLauncherMovesByItsBackgroundNotByItsControls) {
  manager.showLauncherWindow(themeManager, configuration);
  auto* window = manager.launcherWC()->window();
  ASSERT_TRUE(Keys::focus(*window));
  tt::pumpFrames(*window);
  auto* form = dynamic_cast<launcher::gtk::LauncherView*>(
      findWidget(*window, [](Gtk::Widget& w) { return dynamic_cast<launcher::gtk::LauncherView*>(&w) != nullptr; }));
  ASSERT_NE(form, nullptr);

  // A point of the form's margin, beside the cards: nothing there takes presses.
  auto& content = *manager.launcherContent();
  const double marginX = 6, marginY = content.get_height() / 2.0;
  graphene_point_t inWindow{};
  const graphene_point_t inContent{static_cast<float>(marginX), static_cast<float>(marginY)};
  ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(content.gobj()), GTK_WIDGET(window->gobj()), &inContent, &inWindow));
  ASSERT_FALSE(inControl(window->pick(inWindow.x, inWindow.y))) << "the point lies on the background";

  auto& launch = form->launchButton();
  auto& address = form->addressField().entry();
  expectDrags(*window, {{"the background", &content, marginX, marginY, true},
                        {"the Launch button", &launch, launch.get_width() / 2.0, 4, false},
                        {"the address field", &address, 12, address.get_height() / 2.0, false}});
  int start = 0, end = 0;
  EXPECT_TRUE(address.get_selection_bounds(start, end)) << "the drag selected the field's text";
  manager.launcherWC()->close();
}

TEST_F(WindowDragTest, TheBrowserWindowDoesNotMoveByItsPage) {
  manager.openBrowserWindow(localRequest(1), themeManager, sessions, configuration);
  waitShown();
  auto* window = manager.browserWC()->window();
  auto* page = findWidget(*window, [](Gtk::Widget& w) { return G_OBJECT_TYPE_NAME(w.gobj()) == std::string("WebKitWebView"); });
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(tt::pumpUntil([&] { return page->get_width() > 100 && page->get_height() > 100; }));
  expectDrags(*window, {{"the page", page, page->get_width() / 2.0, page->get_height() / 2.0, false}});
}

// The title bar moves the window from its empty part: the tab strip beside its pills.
TEST_F(WindowDragTest, TheBrowserWindowMovesByItsTitleBarBesideThePills) {
  manager.openBrowserWindow(localRequest(1), themeManager, sessions, configuration);
  waitShown();
  auto* window = manager.browserWC()->window();
  auto& tabs = strip();
  const double x = tabs.get_width() - 40, y = tabs.get_height() / 2.0;
  const auto pill = tt::boundsIn(*tabs.pills().front(), tabs);
  ASSERT_GT(x, pill.get_x() + pill.get_width() + 40) << "the point lies beside the pill";
  graphene_point_t inWindow{};
  const graphene_point_t inStrip{static_cast<float>(x), static_cast<float>(y)};
  ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(tabs.gobj()), GTK_WIDGET(window->gobj()), &inStrip, &inWindow));
  ASSERT_FALSE(inControl(window->pick(inWindow.x, inWindow.y))) << "the point lies on the title bar's background";
  expectDrags(*window, {{"the title bar beside the pills", &tabs, x, y, true}});
}

}  // namespace
}  // namespace tamberlyne::app
