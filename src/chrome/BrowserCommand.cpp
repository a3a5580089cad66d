/*
 * Builds the fixed table of browser commands once and answers lookups on it. makeSpecs lists every
 * command in menu order with its action name, title and accelerators. browserCommandSpecs keeps
 * that list in a function-local static, and specFor searches it. switchToTab and numberedTab
 * convert between a tab number and the eight switchToTab enumerators, so those cases must stay
 * adjacent and in order in the enumeration.
 */
#include "chrome/BrowserCommand.h"

#include <stdexcept>

namespace tamberlyne::chrome {
namespace {

std::vector<BrowserCommandSpec> makeSpecs() {
  // Cmd is Ctrl and Option is Alt, except where the desktop keeps the combination (Ctrl+Alt+T opens a terminal,
  // Ctrl+Alt+Left/Right switch workspaces); the keys Linux browsers use stand in there and beside the others.
  std::vector<BrowserCommandSpec> specs = {
      {BrowserCommand::closeTabOrWindow, "close", "Close Tab", {"<Primary>w"}},
      {BrowserCommand::newTab, "new-tab", "New Tab", {"<Primary>t"}},
      {BrowserCommand::reopenLastClosedTab, "reopen-closed-tab", "Reopen Last Closed Tab", {"<Primary><Shift>t"}},
      {BrowserCommand::duplicateTab, "duplicate-tab", "Duplicate Tab", {"<Primary><Shift>k"}},
      {BrowserCommand::reloadTab, "reload-tab", "Reload Tab", {"<Primary>r", "F5"}},
      {BrowserCommand::reloadAllTabs, "reload-all-tabs", "Reload All Tabs", {"<Primary><Shift>r"}},
      {BrowserCommand::back, "back", "Back", {"<Primary>bracketleft", "<Alt>Left"}},
      {BrowserCommand::forward, "forward", "Forward", {"<Primary>bracketright", "<Alt>Right"}},
      {BrowserCommand::zoomIn, "zoom-in", "Zoom In", {"<Primary>plus", "<Primary>equal"}},
      {BrowserCommand::zoomOut, "zoom-out", "Zoom Out", {"<Primary>minus"}},
      {BrowserCommand::actualSize, "actual-size", "Actual Size", {"<Primary>0"}},
      {BrowserCommand::focusAddressBar, "focus-address-bar", "Focus Address Bar", {"<Primary>l"}},
      {BrowserCommand::takeScreenshot, "take-screenshot", "Take Screenshot", {"<Primary><Shift>s"}},
      {BrowserCommand::burnIPAndReload, "burn-ip-and-reload", "Burn IP and Reload", {"<Primary><Shift>b"}},
      {BrowserCommand::nextTab, "next-tab", "Next Tab", {"<Primary>Page_Down", "<Primary>Tab"}},
      {BrowserCommand::previousTab, "previous-tab", "Previous Tab", {"<Primary>Page_Up", "<Primary><Shift>Tab"}},
  };
  // Adds Switch to Tab 1 through 8 with Ctrl+1 to Ctrl+8; Ctrl+9 goes to the last-tab command
  // below, which keeps the numbered commands at eight.
  for (int n = 1; n <= kNumberedTabCommands; ++n) {
    const auto digit = std::to_string(n);
    specs.push_back({switchToTab(n), "switch-to-tab-" + digit, "Switch to Tab " + digit, {"<Primary>" + digit}});
  }
  specs.push_back({BrowserCommand::switchToLastTab, "switch-to-last-tab", "Switch to Last Tab", {"<Primary>9"}});
  // About has an empty accelerator list, so its menu item shows no shortcut.
  specs.push_back({BrowserCommand::about, "about", "About Tamberlyne", {}});
  return specs;
}

}  // namespace

BrowserCommand switchToTab(int n) {
  if (n < 1 || n > kNumberedTabCommands) throw std::out_of_range("no numbered tab command " + std::to_string(n));
  // Relies on the numbered cases being consecutive: n = 3 gives switchToTab1 + 2, which is
  // switchToTab3.
  return static_cast<BrowserCommand>(static_cast<int>(BrowserCommand::switchToTab1) + n - 1);
}

int numberedTab(BrowserCommand command) {
  const int offset = static_cast<int>(command) - static_cast<int>(BrowserCommand::switchToTab1);
  // Any command outside the eight numbered cases yields 0. For example, switchToLastTab has offset
  // 8, and commands before switchToTab1 have negative offsets. Callers test the result as a
  // boolean.
  return offset >= 0 && offset < kNumberedTabCommands ? offset + 1 : 0;
}

const std::vector<BrowserCommandSpec>& browserCommandSpecs() {
  static const std::vector<BrowserCommandSpec> specs = makeSpecs();
  return specs;
}

const BrowserCommandSpec& specFor(BrowserCommand command) {
  for (const auto& spec : browserCommandSpecs()) {
    if (spec.command == command) return spec;
  }
  throw std::logic_error("a browser command without a spec");
}

}  // namespace tamberlyne::chrome
