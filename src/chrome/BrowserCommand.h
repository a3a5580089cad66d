#pragma once
#include <string>
#include <vector>

namespace tamberlyne::chrome {

// The application menu's browser commands. Each is one application action, so that each has its own enabled state
// (and with it its own accelerator): the numbered tab switches are eight commands, not one with a parameter.
enum class BrowserCommand {
  closeTabOrWindow,
  newTab,
  reopenLastClosedTab,
  duplicateTab,
  reloadTab,
  reloadAllTabs,
  back,
  forward,
  zoomIn,
  zoomOut,
  actualSize,
  focusAddressBar,
  takeScreenshot,
  burnIPAndReload,
  nextTab,
  previousTab,
  switchToTab1,
  switchToTab2,
  switchToTab3,
  switchToTab4,
  switchToTab5,
  switchToTab6,
  switchToTab7,
  switchToTab8,
  switchToLastTab,
  about,
};

inline constexpr int kNumberedTabCommands = 8;

// "Switch to Tab n" for n = 1 … 8.
BrowserCommand switchToTab(int n);
// n for a numbered switch, else 0.
int numberedTab(BrowserCommand command);

// How a command appears: its action name (without the "app." prefix), its fixed title and its accelerators in
// GTK's accelerator syntax, the one a menu item shows first. Close's title is worked out by BrowserCommands.
struct BrowserCommandSpec {
  BrowserCommand command;
  std::string actionName;
  std::string title;
  std::vector<std::string> accelerators;
};

// Every command, in menu order.
const std::vector<BrowserCommandSpec>& browserCommandSpecs();
const BrowserCommandSpec& specFor(BrowserCommand command);

}  // namespace tamberlyne::chrome
