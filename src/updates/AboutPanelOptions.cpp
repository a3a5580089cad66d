/*
 * Assembles the About panel's contents from the bundle's versions, a given year and three
 * addresses. Each address becomes a link only when it validates as a base URL. currentYear
 * supplies the year from the local calendar.
 */
#include "updates/AboutPanelOptions.h"

#include <ctime>

#include "core/EndpointsConfig.h"

namespace tamberlyne::updates {
namespace {

AboutPanelLink link(std::string label, const std::string& address) {
  // Only web addresses become links: whatever the panel opens goes to the desktop's browser.
  auto valid = core::validatedBaseURL(address, "");
  // An empty result from the validator means the address was rejected: the label is kept and the
  // address is dropped.
  return {std::move(label), valid.empty() ? std::nullopt : std::optional<std::string>(std::move(valid))};
}

}  // namespace

AboutPanelAddresses AboutPanelAddresses::builtIn() {
  const std::string root = core::kBuiltInWebsiteRoot;
  // The support address is the website root with the contact path appended.
  return {root, root + core::kDefaultContactPath, core::kBuiltInSocialProfileURL};
}

AboutPanelOptions aboutPanelOptions(const core::Bundle& bundle, int year, const AboutPanelAddresses& addresses) {
  AboutPanelOptions options;
  options.applicationName = "Tamberlyne";
  options.applicationVersion = bundle.appVersion();
  options.version = bundle.buildNumber();
  options.tagline = "The high-performance browser for arbitrage and beyond.";
  options.links = {link("Website", addresses.website), link("Support", addresses.support),
                   link("Twitter", addresses.twitter)};
  options.buildChannel = "Build channel: Production";
  options.rightsNotice = std::to_string(year) + " Tamberlyne. All rights reserved.";
  options.iconName = "ic_logo";
  return options;
}

int currentYear(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r writes into the local struct rather than a shared buffer. tm_year counts years
  // since 1900, so 1900 is added back to get the calendar year.
  localtime_r(&seconds, &local);
  return local.tm_year + 1900;
}

}  // namespace tamberlyne::updates
