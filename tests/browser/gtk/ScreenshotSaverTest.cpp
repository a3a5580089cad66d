// Saving a screenshot: the proposed name, the exact bytes written, the file shown once; cancel and write failures
// leave no file and show nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestSupport.h"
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

}  // namespace
}  // namespace tamberlyne::browser::gtk
