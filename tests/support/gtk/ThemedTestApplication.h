#pragma once
// The started application and the program's two themes, for fixtures that open windows as the program does.
#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"
#include "design/ThemeManager.h"
#include "design/gtk/GtkAppearanceHost.h"
#include "design/gtk/ThemeStyleProvider.h"

namespace tamberlyne::testing {

// A fixture's first base: GTK starts before any member of the fixture touches it, windows join the application as
// in the program (which needs it started), and the themes' stylesheet is installed with a theme manager over them.
struct ThemedTestApplication {
  ThemedTestApplication() { design::gtk::ThemeStyleProvider::install(*light, *dark); }

  bool gtkStarted = (startedTestApplication(), true);
  std::shared_ptr<design::AppTheme> light = std::make_shared<design::TamberlyneLightTheme>();
  std::shared_ptr<design::AppTheme> dark = std::make_shared<design::TamberlyneDarkTheme>();
  MemoryKeyValueStore preferences;
  design::gtk::GtkAppearanceHost appearanceHost;
  design::ThemeManager themeManager{light, dark, preferences, &appearanceHost};
};

}  // namespace tamberlyne::testing
