#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/BrowserWindowState.h"
#include "browser/SessionManager.h"
#include "browser/Url.h"
#include "chrome/BrowserMoreMenuItem.h"
#include "chrome/BrowserToolbarAction.h"
#include "core/EndpointsConfig.h"

namespace tamberlyne::chrome {

// What a browser window does with its chrome's reports: toolbar actions, "More" menu rows, duplicate counts and
// pages that ask for a new window. Every toolbar action is ignored while no tab is selected.
//
// Holds the window state weakly (the window's root view owns it) and borrows the application's SessionManager.
class BrowserRootViewModel {
 public:
  // Where the "More" menu's pages live: the remote configuration unless a test says otherwise.
  struct Links {
    std::function<std::optional<std::string>()> contactUsURL;
    std::function<core::EndpointsConfig()> endpointsConfig;
    static Links shared();
  };

  BrowserRootViewModel(const std::shared_ptr<browser::BrowserWindowState>& state,
                       browser::SessionManager& sessionManager, Links links = Links::shared());

  void handleToolbarAction(BrowserToolbarAction action);
  void duplicateTabs(std::int64_t count);
  void handleMoreMenuItem(BrowserMoreMenuItem item);
  void openMoreMenuURL(const std::optional<browser::Url>& url);
  // A new tab while a session slot is free and the window is below its tab limit, else in place in the selected tab.
  void openURLInWindow(const browser::Url& url);
  // A page's new window: a tab, dropped when no slot is free.
  void openInNewTab(const browser::Url& url);

 private:
  void performWindowToolbarAction(browser::BrowserWindowState& state, BrowserToolbarAction action);

  std::weak_ptr<browser::BrowserWindowState> state_;
  browser::SessionManager& sessionManager_;
  Links links_;
};

}  // namespace tamberlyne::chrome
