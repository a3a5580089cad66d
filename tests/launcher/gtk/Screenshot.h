#pragma once
// Saves a window as the reviewer sees it, under build/screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "WidgetImage.h"

namespace tamberlyne::launcher::gtk {

inline void saveScreenshot(Gtk::Widget& window, const std::string& name) {
  std::filesystem::create_directories(TB_SCREENSHOT_DIR);
  const testing::WidgetImage image(window);
  const std::string path = std::string(TB_SCREENSHOT_DIR) + "/" + name + ".png";
  ASSERT_TRUE(image.savePng(path)) << path << ": " << image.failure();
}

}  // namespace tamberlyne::launcher::gtk
