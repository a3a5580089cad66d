/*
 * Checks aboutPanelOptions: what it reads from a bundle's info dictionary, its fixed texts, its
 * built-in link list and how it filters given links, and that currentYear takes the year from the
 * instant it is given.
 */
#include <gtest/gtest.h>

#include "updates/AboutPanelOptions.h"

namespace tamberlyne::updates {
namespace {

using namespace std::chrono;

TEST(AboutPanelOptionsTest, ShowsNameVersionsTaglineChannelAndTheYear) {
  core::Bundle bundle;
  bundle.infoDictionary = {{"CFBundleShortVersionString", "3.9.1"}, {"CFBundleVersion", "412"}};
  const auto options = aboutPanelOptions(bundle, 2031);
  EXPECT_EQ(options.applicationName, "Tamberlyne");
  EXPECT_EQ(options.applicationVersion, "3.9.1");
  EXPECT_EQ(options.version, "412");
  EXPECT_EQ(options.tagline, "The high-performance browser for arbitrage and beyond.");
  EXPECT_EQ(options.buildChannel, "Build channel: Production");
  // rfind at position 0 returning 0 means the notice starts with the year followed by a space.
  EXPECT_EQ(options.rightsNotice.rfind("2031 ", 0), 0u) << options.rightsNotice;
  EXPECT_EQ(options.iconName, "ic_logo");
}

TEST(AboutPanelOptionsTest, MissingVersionKeysShowZeroes) {
  core::Bundle bundle;
  // A build number that is not a string is treated like a missing one, giving "0".
  bundle.infoDictionary = {{"CFBundleVersion", 7}};  // not a text
  const auto options = aboutPanelOptions(bundle, 2026);
  EXPECT_EQ(options.applicationVersion, "0.0.0");
  EXPECT_EQ(options.version, "0");
}

TEST(AboutPanelOptionsTest, BuiltInLinksAreWebAddressesAndOthersStayUnlinked) {
  const auto builtIn = aboutPanelOptions(core::Bundle{}, 2026).links;
  ASSERT_EQ(builtIn.size(), 3u);
  EXPECT_EQ(builtIn[0].label, "Website");
  EXPECT_EQ(builtIn[1].label, "Support");
  EXPECT_EQ(builtIn[2].label, "Twitter");
  for (const auto& link : builtIn) {
    ASSERT_TRUE(link.address) << link.label;
    EXPECT_TRUE(link.address->rfind("https://", 0) == 0 || link.address->rfind("http://", 0) == 0) << *link.address;
  }
  // "/contact" is eight characters long, so this compares the address's ending.
  EXPECT_EQ(builtIn[1].address->substr(builtIn[1].address->size() - 8), "/contact");

  // The third argument supplies the links. Labels whose text is not a web address get no address
  // at all.
  const auto odd = aboutPanelOptions(core::Bundle{}, 2026,
                                     {"not an address", "javascript:alert(1)", "file:///etc/passwd"}).links;
  for (const auto& link : odd) EXPECT_EQ(link.address, std::nullopt) << link.label;
}

TEST(AboutPanelOptionsTest, TheYearComesFromTheClockEachTime) {
  // Mid-year instants, so that no time zone moves them into another year.
  EXPECT_EQ(currentYear(sys_days{2026y / July / 1}), 2026);
  EXPECT_EQ(currentYear(sys_days{2027y / July / 1}), 2027);
}

}  // namespace
}  // namespace tamberlyne::updates
