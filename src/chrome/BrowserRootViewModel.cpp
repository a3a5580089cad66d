/*
 * Carries out a browser window's chrome requests against its window state. It reaches that state
 * through a weak pointer and does nothing once the window is gone. Tab-level toolbar actions go to
 * the selected tab and window-level ones to the state. More menu rows resolve a link and open it
 * through openURLInWindow, which picks a new tab or the current one by session and tab capacity.
 */
#include "chrome/BrowserRootViewModel.h"

#include "core/Logger.h"
#include "core/RemoteConfigManager.h"

namespace tamberlyne::chrome {

BrowserRootViewModel::Links BrowserRootViewModel::Links::shared() {
  // The lambdas query the remote configuration on each call, so a menu row uses the values current
  // when it is chosen.
  return {[] { return core::RemoteConfigManager::shared().contactUsURL(); },
          [] { return core::RemoteConfigManager::shared().endpointsConfig(); }};
}

BrowserRootViewModel::BrowserRootViewModel(const std::shared_ptr<browser::BrowserWindowState>& state,
                                           browser::SessionManager& sessionManager, Links links)
    : state_(state), sessionManager_(sessionManager), links_(std::move(links)) {}

void BrowserRootViewModel::handleToolbarAction(BrowserToolbarAction action) {
  auto state = state_.lock();
  if (!state) return;
  state->dismissTabRefusal();
  browser::TabModel* tab = state->selectedTab();
  // No selected tab stops every action here, window-level ones included.
  if (!tab) return;
  switch (action) {
    case BrowserToolbarAction::back: tab->goBack(); return;
    case BrowserToolbarAction::forward: tab->goForward(); return;
    case BrowserToolbarAction::reload: tab->reload(); return;
    case BrowserToolbarAction::stop: tab->webView().stopLoading(); return;
    default: performWindowToolbarAction(*state, action);
  }
}

void BrowserRootViewModel::performWindowToolbarAction(browser::BrowserWindowState& state,
                                                      BrowserToolbarAction action) {
  switch (action) {
    case BrowserToolbarAction::newTab: state.addTab(); break;
    case BrowserToolbarAction::burnProxyAndReload:
      if (const auto id = state.selectedTabID.get()) state.burnProxyAndReload(*id);
      break;
    case BrowserToolbarAction::duplicateToTabsMenu:
      // The toolbar opens its own popover for this one.
      TB_LOG_INFO("Toolbar action: " + std::string(toString(action)));
      break;
    case BrowserToolbarAction::refreshAllTabs: state.reloadAllTabs(); break;
    case BrowserToolbarAction::screenshot: state.takeScreenshot(); break;
    default: break;
  }
}

void BrowserRootViewModel::duplicateTabs(std::int64_t count) {
  if (auto state = state_.lock()) state->duplicateActiveTab(count);
}

void BrowserRootViewModel::handleMoreMenuItem(BrowserMoreMenuItem item) {
  switch (item) {
    case BrowserMoreMenuItem::contactUs: {
      const auto text = links_.contactUsURL ? links_.contactUsURL() : std::nullopt;
      openMoreMenuURL(text ? browser::Url::parse(*text) : std::nullopt);
      return;
    }
    case BrowserMoreMenuItem::twitter: {
      // Without an endpoints source, the built-in fallback configuration is used. validatedBaseURL
      // supplies the built-in profile link when the configured one does not pass.
      const auto endpoints = links_.endpointsConfig ? links_.endpointsConfig() : core::EndpointsConfig::fallback();
      const auto text = core::validatedBaseURL(endpoints.externalLinks.twitter, core::kBuiltInSocialProfileURL);
      openMoreMenuURL(browser::Url::parse(text));
      return;
    }
  }
}

void BrowserRootViewModel::openMoreMenuURL(const std::optional<browser::Url>& url) {
  // Reached when the link is missing or did not parse.
  if (!url) {
    TB_LOG_WARNING("More menu URL unavailable");
    return;
  }
  openURLInWindow(*url);
}

void BrowserRootViewModel::openURLInWindow(const browser::Url& url) {
  auto state = state_.lock();
  if (!state) return;
  state->dismissTabRefusal();
  // Both limits must have room. With 5 of 5 sessions active, or with the window at its tab limit,
  // the page loads in the selected tab instead; with no tab selected, it is not opened.
  const bool hasCapacity = sessionManager_.activeSessions.get() < sessionManager_.maxSessions() &&
                           static_cast<std::int64_t>(state->tabs.get().size()) < state->maxBrowserTabs();
  if (hasCapacity) {
    state->addTab(url);
  } else if (browser::TabModel* tab = state->selectedTab()) {
    tab->load(url);
  }
}

void BrowserRootViewModel::openInNewTab(const browser::Url& url) {
  if (auto state = state_.lock()) state->addTab(url);
}

}  // namespace tamberlyne::chrome
