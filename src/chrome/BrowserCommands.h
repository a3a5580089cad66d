#pragma once
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/ActiveBrowserStateProvider.h"
#include "browser/BrowserWindowState.h"
#include "chrome/BrowserCommand.h"
#include "chrome/ShortcutsFlagSource.h"
#include "core/ScopedConnection.h"

namespace tamberlyne::chrome {

// The application menu's commands over the browser window shown last (`ActiveBrowserStateProvider.current`, S
// below): their titles, their enabled states and what they do. The menu and the accelerators are a view over this.
//
// Enabled states follow their inputs at once: `changed` fires whenever S, its tabs, selection or closed-tab stack,
// the selected tab's back and forward flags, the remote shortcuts switch (after a fetch) or the key window may
// have changed. A disabled action also disables its accelerator, so a stale state would swallow a key press.
//
// Ownership: observes the provider and the flag source, which outlive it; holds S and its selected tab while it
// watches them, so that their signals outlive the connections.
class BrowserCommands {
 public:
  // What the commands need of the windowing side.
  struct Environment {
    std::function<bool()> hasKeyWindow;    // a window of the application is in front
    std::function<void()> closeKeyWindow;  // closes it the way its close button does
    std::function<void()> showAbout;
  };

  BrowserCommands(browser::ActiveBrowserStateProvider& provider, ShortcutsFlagSource& flags, Environment environment);
  BrowserCommands(const BrowserCommands&) = delete;
  BrowserCommands& operator=(const BrowserCommands&) = delete;

  // "Close Tab" while S exists, else "Close Window"; the fixed title for every other command.
  std::string title(BrowserCommand command) const;
  bool isEnabled(BrowserCommand command) const;
  // Runs the command when it is enabled; a disabled command does nothing.
  void perform(BrowserCommand command);

  sigc::signal<void()>& changed() { return changed_; }
  // The windowing side reports a change of the key window through here.
  void keyWindowChanged() { changed_.emit(); }

 private:
  bool commandsEnabled() const;
  bool hasTabs() const;
  std::size_t tabCount() const;
  browser::BrowserWindowState* state() const { return provider_.current.get().get(); }
  void watchState();
  void watchSelectedTab();
  void zoomSelectedTab(double (*step)(double));

  browser::ActiveBrowserStateProvider& provider_;
  ShortcutsFlagSource& flags_;
  Environment environment_;
  sigc::signal<void()> changed_;

  std::shared_ptr<browser::BrowserWindowState> watchedState_;
  std::shared_ptr<browser::TabModel> watchedTab_;
  core::ScopedConnection providerConnection_;
  core::ScopedConnection flagsConnection_;
  core::ScopedConnection tabsConnection_;
  core::ScopedConnection selectionConnection_;
  core::ScopedConnection closedTabsConnection_;
  core::ScopedConnection backConnection_;
  core::ScopedConnection forwardConnection_;
};

}  // namespace tamberlyne::chrome
