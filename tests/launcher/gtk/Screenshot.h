#pragma once
// Saves a window as the reviewer sees it, under build/screenshots; reads where a switch shows its knob.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "WidgetImage.h"

namespace tamberlyne::launcher::gtk {

inline void saveScreenshot(Gtk::Widget& window, const std::string& name) {
  std::filesystem::create_directories(TB_SCREENSHOT_DIR);
  const testing::WidgetImage image(window);
  const std::string path = std::string(TB_SCREENSHOT_DIR) + "/" + name + ".png";
  ASSERT_TRUE(image.savePng(path)) << path << ": " << image.failure();
}

// The end of its track a switch shows its white knob at, read from the switch's own drawing.
enum class KnobEnd { left, right, unclear };
inline void PrintTo(KnobEnd end, std::ostream* out) {
  *out << (end == KnobEnd::left ? "left" : end == KnobEnd::right ? "right" : "unclear");
}
inline KnobEnd knobEnd(Gtk::Widget& toggle) {
  const testing::WidgetImage image(toggle);
  const int y = image.height() / 2;
  const auto white = [&](int x) {
    const auto p = image.pixel(x, y);
    return p.r > 240 && p.g > 240 && p.b > 240 && p.a > 60;
  };
  const bool left = white(14), right = white(image.width() - 14);
  return left == right ? KnobEnd::unclear : left ? KnobEnd::left : KnobEnd::right;
}

}  // namespace tamberlyne::launcher::gtk
