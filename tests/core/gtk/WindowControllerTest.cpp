#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "core/gtk/TamberlyneWindowController.h"

namespace core = tamberlyne::core;
namespace tt = tamberlyne::testing;

namespace {

std::unique_ptr<core::gtk::TamberlyneWindowController> makeController(Gtk::Entry*& entry) {
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  entry = Gtk::make_managed<Gtk::Entry>();
  root->append(*entry);
  return std::make_unique<core::gtk::TamberlyneWindowController>(*root, 500, 530, false, 18);
}

TEST(WindowControllerTest, AShownWindowStartsWithNothingFocused) {
  tt::gtkTestApplication();
  Gtk::Entry* entry = nullptr;
  auto controller = makeController(entry);
  controller->show();
  entry->grab_focus();  // whatever took the focus while the window appeared
  tt::pumpMainLoop();

  EXPECT_EQ(controller->window()->get_focus(), nullptr);
  controller->window()->hide();
}

TEST(WindowControllerTest, AWindowDestroyedRightAfterShowingIsNotTouchedAgain) {
  tt::gtkTestApplication();
  Gtk::Entry* entry = nullptr;
  auto controller = makeController(entry);
  controller->show();
  // The launcher closes in the same main-loop turn when a launch follows at once; the deferred focus reset of the
  // destroyed window must not run.
  controller.reset();
  tt::pumpMainLoop();
  SUCCEED();
}

}  // namespace
