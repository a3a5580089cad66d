#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/Bundle.h"

namespace tamberlyne::updates {

// One link of the About panel's credits: its label, and its address when that is an http or https address (else
// the label shows without a link).
struct AboutPanelLink {
  std::string label;
  std::optional<std::string> address;
  bool operator==(const AboutPanelLink&) const = default;
};

// What the About panel shows, built anew each time it opens so that the versions and the year are current.
struct AboutPanelOptions {
  std::string applicationName;
  std::string applicationVersion;  // the marketing version
  std::string version;             // the build number
  std::string tagline;
  std::vector<AboutPanelLink> links;  // Website, Support, Twitter
  std::string buildChannel;
  std::string rightsNotice;  // begins with the year
  std::string iconName;      // a catalogue image; the panel shows the application's icon when it cannot load
};

// The three built-in addresses: the maker's home page, its contact page and its social-network profile.
struct AboutPanelAddresses {
  std::string website;
  std::string support;
  std::string twitter;
  static AboutPanelAddresses builtIn();
};

AboutPanelOptions aboutPanelOptions(const core::Bundle& bundle, int year,
                                    const AboutPanelAddresses& addresses = AboutPanelAddresses::builtIn());
// The Gregorian year of the local calendar at `now`.
int currentYear(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tamberlyne::updates
