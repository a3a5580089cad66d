// Which renderer the program asks GTK for: cairo without a GPU or with software GL forced, never over the user's.
#include <gtest/gtest.h>

#include "app/RendererChoice.h"

namespace tamberlyne::app {
namespace {

TEST(RendererChoiceTest, CairoOnlyWithoutAGpuOrWithSoftwareGLAndNeverOverTheUsersChoice) {
  const struct {
    const char* user;
    const char* alwaysSoftware;
    bool gpu;
    std::optional<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, false, "cairo"},  // no GPU: GL would be the software rasteriser
      {nullptr, nullptr, true, std::nullopt},  // a GPU: GTK's own choice
      {"", nullptr, false, "cairo"},  // set but empty is no choice
      {nullptr, "1", true, "cairo"},
      {nullptr, "true", true, "cairo"},
      {nullptr, "YES", true, "cairo"},
      {nullptr, "0", true, std::nullopt},
      {nullptr, "false", true, std::nullopt},
      {"gl", nullptr, false, std::nullopt},  // the user's renderer wins
      {"ngl", "1", false, std::nullopt},
      {"cairo", nullptr, true, std::nullopt},  // already what they want; nothing to set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user ? c.user : "(unset)") + " / " + (c.alwaysSoftware ? c.alwaysSoftware : "(unset)") +
                 (c.gpu ? " / GPU" : " / no GPU"));
    EXPECT_EQ(preferredRenderer(c.user, c.alwaysSoftware, c.gpu), c.expected);
  }
}

TEST(RendererChoiceTest, GdksOpenGLIsTurnedOffKeepingTheFlagsAlreadySet) {
  const struct {
    const char* set;
    const char* expected;
  } cases[] = {
      {nullptr, "gl-disable"},
      {"", "gl-disable"},
      {"interactive", "interactive,gl-disable"},
      {"gl-disable", "gl-disable"},
      {"events:gl-disable", "events:gl-disable"},  // already there, in any of GDK's separators
      {"events gl-disable", "events gl-disable"},
      {"gl-disabled", "gl-disabled,gl-disable"},  // another word, not the flag
      {"no-gl-disable", "no-gl-disable,gl-disable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set ? c.set : "(unset)");
    EXPECT_EQ(withGlDisabled(c.set), c.expected);
  }
}

}  // namespace
}  // namespace tamberlyne::app
