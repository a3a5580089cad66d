// Saving a screenshot: the proposed name, the exact bytes written, the file shown once; cancel and write failures
// leave no file and show nothing; the real dialog answered with a name that cannot be looked up.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "WidgetImage.h"
#include "browser/gtk/ScreenshotSaver.h"

namespace tamberlyne::browser::gtk {
namespace {

class ScreenshotSaverTest : public testing::TelemetryFixture {
 protected:
  ScreenshotSaver saverAnswering(std::optional<std::filesystem::path> answer) {
    return ScreenshotSaver(
        [this, answer](const std::string& name, auto reply) {
          proposedNames.push_back(name);
          reply(answer);
        },
        writeFileInOnePiece, [this](const std::filesystem::path& path) { revealed.push_back(path); },
        [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'999)); });
  }

  testing::TempDir dir;
  const PngBytes png{0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  std::vector<std::string> proposedNames;
  std::vector<std::filesystem::path> revealed;
};

TEST_F(ScreenshotSaverTest, AConfirmedSaveWritesExactlyThePngAndShowsItOnce) {
  const auto path = dir.path() / "shot.png";
  saverAnswering(path).save(png);
  ASSERT_EQ(proposedNames, std::vector<std::string>{"Tamberlyne-1700000000.png"});
  std::ifstream file(path, std::ios::binary);
  const PngBytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, png);
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{path});
}

TEST_F(ScreenshotSaverTest, CancelOrAFailedWriteShowsNothing) {
  saverAnswering(std::nullopt).save(png);
  EXPECT_TRUE(revealed.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(logs.contains("Screenshot save failed"));

  saverAnswering(dir.path() / "missing-folder" / "shot.png").save(png);
  EXPECT_TRUE(revealed.empty());
  EXPECT_TRUE(logs.contains("Screenshot save failed: "));
}

TEST_F(ScreenshotSaverTest, AnExistingFileTheUserChoseIsReplaced) {
  const auto path = dir.path() / "shot.png";
  std::ofstream(path) << "older and longer content";
  saverAnswering(path).save(png);
  EXPECT_EQ(std::filesystem::file_size(path), png.size());
}

// The open "Save Screenshot" dialog, if any.
GtkWidget* saveDialog() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    g_autoptr(GObject) window = G_OBJECT(g_list_model_get_item(toplevels, i));
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)))
      return GTK_WIDGET(window);  // the toplevels list keeps it
  }
  return nullptr;
}

// The real dialog, confirmed with a name of 252 bytes: it fits, but with ".png" added it is longer than a file
// name may be, so whether that file exists cannot be looked up. The save fails with the reason in the error
// line, nothing is written or shown, and the program goes on.
TEST_F(ScreenshotSaverTest, TheRealDialogWithANameThatCannotBeLookedUpFailsTheSaveAndTheProgramGoesOn) {
  testing::gtkTestApplication();
  Gtk::Window parent;
  parent.present();
  ScreenshotSaver saver = ScreenshotSaver::forWindow(parent.gobj());
  saver.save(png);
  GtkWidget* dialog = saveDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(dialog); }));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Typed as a whole path into the name field, as a user may; the chooser takes it in its own time.
  const std::string name(252, 'a');
  gtk_file_chooser_set_current_name(chooser, (dir.path() / name).c_str());
  ASSERT_TRUE(testing::pumpUntil([&] {
    g_autoptr(GFile) file = gtk_file_chooser_get_file(chooser);
    g_autofree char* path = file ? g_file_get_path(file) : nullptr;
    return path && dir.path() / name == path;
  }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);  // what "Save" does
  G_GNUC_END_IGNORE_DEPRECATIONS
  // The chooser looks the name as typed up first, then answers.
  EXPECT_TRUE(testing::pumpUntil([] { return saveDialog() == nullptr; }));
  EXPECT_TRUE(logs.contains("Screenshot save failed: " + (dir.path() / (name + ".png")).string() +
                            ": File name too long"));
  EXPECT_FALSE(logs.contains("Screenshot save cancelled by user"));
  EXPECT_FALSE(logs.contains("Screenshot saved: "));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  parent.destroy();
  testing::pumpMainLoop();
}

}  // namespace
}  // namespace tamberlyne::browser::gtk
