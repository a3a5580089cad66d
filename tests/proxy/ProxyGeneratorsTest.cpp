/*
 * Checks the pure generators that expand patterns into address, port and username lists, and the
 * equality and look-up helpers for VPN configurations. Each test calls the functions directly and
 * compares the result with literal lists. Many cases feed negative, zero or int64-limit values, to
 * pin down where out-of-range input gives an empty list or unchanged text instead of a wrapped
 * number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "proxy/ProxyGenerators.h"
#include "proxy/UsernameGenerator.h"
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::proxy {
namespace {

using Strings = std::vector<std::string>;
using Ports = std::vector<std::uint16_t>;
constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();

TEST(ProxyGeneratorsTest, SequentialAddressesCountUpTheLastNumber) {
  // Entry i adds start index plus i to the last number: 1 + 2 gives 3, then 4 and 5.
  EXPECT_EQ(generateIPAddresses({SequentialIPPattern{"10.0.0.1", 2}, 3}),
            (Strings{"10.0.0.3", "10.0.0.4", "10.0.0.5"}));
  // Offsets 6 and 7 would give 256 and 257, and those entries come back as the base address. No
  // entry past 255 appears.
  EXPECT_EQ(generateIPAddresses({SequentialIPPattern{"10.0.0.250", 0}, 8}),
            (Strings{"10.0.0.250", "10.0.0.251", "10.0.0.252", "10.0.0.253", "10.0.0.254", "10.0.0.255",
                     "10.0.0.250", "10.0.0.250"}));
  EXPECT_TRUE(generateIPAddresses({SequentialIPPattern{"10.0.0.1", 0}, 0}).empty());
  // A custom list is returned as given. The count neither pads nor repeats it.
  EXPECT_EQ(generateIPAddresses({CustomIPPattern{{"1.1.1.1", "2.2.2.2"}}, 5}), (Strings{"1.1.1.1", "2.2.2.2"}));
}

TEST(ProxyGeneratorsTest, OffsetReadsFourNumbersOrKeepsTheBase) {
  struct Case {
    const char* base;
    std::int64_t offset;
    const char* expected;
  };
  // Leading zeros and a '+' sign are dropped, and empty or non-numeric segments are skipped, as
  // long as four numbers remain. Fewer than four numbers, an unparsable "+-1", a sum that
  // overflows or a number too big for int64 all return the base text. A negative sum is written as
  // is.
  const Case cases[] = {
      {"010.0.0.1", 0, "10.0.0.1"},
      {"10..0.0.1", 0, "10.0.0.1"},
      {"10.0.x.0.1", 0, "10.0.0.1"},
      {"+10.0.0.1", 0, "10.0.0.1"},
      {"10.0.0.5", -10, "10.0.0.-5"},
      {"10.0.1", 4, "10.0.1"},
      {"no numbers", 1, "no numbers"},
      {"", 1, ""},
      {"10.0.0.+-1", 0, "10.0.0.+-1"},
      {"10.0.0.1", kInt64Max, "10.0.0.1"},           // the sum overflows: base kept
      {"10.0.0.99999999999999999999", 0, "10.0.0.99999999999999999999"},
      {"10.0.0.-9223372036854775808", kInt64Min, "10.0.0.-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(offsetIPv4Address(c.base, c.offset), c.expected) << c.base;
}

TEST(ProxyGeneratorsTest, PortPatterns) {
  EXPECT_EQ(generatePorts({StaticPortPattern{8000}, 3}), (Ports{8000, 8000, 8000}));
  EXPECT_TRUE(generatePorts({StaticPortPattern{8000}, 0}).empty());
  EXPECT_EQ(generatePorts({SequentialPortPattern{10000, 5}, 3}), (Ports{10005, 10006, 10007}));
  // 65535 itself is allowed, so the upper bound is inclusive.
  EXPECT_EQ(generatePorts({SequentialPortPattern{65534, 0}, 2}), (Ports{65534, 65535}));
  EXPECT_EQ(generatePorts({CustomPortPattern{{1, 2}}, 9}), (Ports{1, 2}));
}

TEST(ProxyGeneratorsTest, BadCountsAndRangesGiveEmptyListsWithoutCrashing) {
  EXPECT_TRUE(generateIPAddresses({SequentialIPPattern{"10.0.0.1", 0}, -1}).empty());
  // A count of int64 max yields an empty list.
  EXPECT_TRUE(generateIPAddresses({SequentialIPPattern{"10.0.0.1", 0}, kInt64Max}).empty());
  // Adding int64 max to the last number 1 already overflows on the first entry, so both entries
  // are the base.
  EXPECT_EQ(generateIPAddresses({SequentialIPPattern{"10.0.0.1", kInt64Max}, 2}),
            (Strings{"10.0.0.1", "10.0.0.1"}));  // startIndex + k overflows on the second entry
  EXPECT_TRUE(generatePorts({StaticPortPattern{80}, -5}).empty());
  EXPECT_TRUE(generatePorts({StaticPortPattern{80}, kInt64Max}).empty());
  // The first port would fit, yet the whole list is empty rather than cut short.
  EXPECT_TRUE(generatePorts({SequentialPortPattern{65535, 0}, 2}).empty());   // would pass 65535
  EXPECT_TRUE(generatePorts({SequentialPortPattern{10, -11}, 1}).empty());    // below 0
  EXPECT_TRUE(generatePorts({SequentialPortPattern{10, kInt64Max}, 1}).empty());
  EXPECT_TRUE(generatePorts({SequentialPortPattern{10, kInt64Min}, 1}).empty());
}

// A sequential name is the prefix followed by start plus index: 1 + 0 gives "user1", and -5 + 2
// gives "u-3".
TEST(ProxyGeneratorsTest, UsernameGenerators) {
  const auto sequential = makeUsernameGenerator(SequentialUsernameStrategy{"user", 1});
  EXPECT_EQ(sequential->makeUsername(0), "user1");
  EXPECT_EQ(sequential->makeUsername(2), "user3");
  EXPECT_EQ(makeUsernameGenerator(SequentialUsernameStrategy{"u", -5})->makeUsername(2), "u-3");
  // The printed number is one past int64 max, so the sum of start and index does not wrap.
  EXPECT_EQ(makeUsernameGenerator(SequentialUsernameStrategy{"u", kInt64Max})->makeUsername(1),
            "u9223372036854775808");
  const auto fixed = makeUsernameGenerator(StaticUsernameStrategy{"same"});
  EXPECT_EQ(fixed->makeUsername(0), "same");
  EXPECT_EQ(fixed->makeUsername(99), "same");
  // The custom function receives the index itself: 4 * 2 gives "c8".
  const auto custom = makeUsernameGenerator(CustomUsernameStrategy{[](std::int64_t i) { return "c" + std::to_string(i * 2); }});
  EXPECT_EQ(custom->makeUsername(4), "c8");
}

TEST(VPNConfigurationTest, LayoutsThatDifferOnlyInCustomFunctionsAreEqual) {
  auto layout = [](std::function<std::string(std::int64_t)> f) {
    return VPNConfigurationLayout{MultiSlotZipLayout{"pw", {StaticPortPattern{1}, 1},
                                                     {SequentialIPPattern{"1.1.1.1", 0}, 1}, CustomUsernameStrategy{f}}};
  };
  // Custom username functions cannot be compared, so two layouts that differ only in the function
  // are equal. A changed password or a different layout kind still makes them differ.
  EXPECT_EQ(layout([](std::int64_t) { return "a"; }), layout([](std::int64_t) { return "b"; }));
  auto other = std::get<MultiSlotZipLayout>(layout({}));
  other.password = "other";
  EXPECT_NE(layout({}), VPNConfigurationLayout{other});
  EXPECT_NE(layout({}), VPNConfigurationLayout{RemoteConfigPoolLayout{}});
}

// With no configurations the display name falls back to the raw "vpn1".
TEST(VPNConfigurationTest, AvailableTypesAndDisplayNames) {
  EXPECT_TRUE(availableVPNTypes({}).empty());
  EXPECT_EQ(vpnDisplayName({}, VPNType::vpn1), "vpn1");
  const std::vector<VPNConfiguration> configs{{"VPN1", "Upper", RemoteConfigPoolLayout{}},
                                              {"other", "Other", RemoteConfigPoolLayout{}},
                                              {"vpn1", "VPN 1", RemoteConfigPoolLayout{}},
                                              {"vpn1", "Second", RemoteConfigPoolLayout{}}};
  // Ids match case-sensitively, so "VPN1" and "other" add nothing. Both "vpn1" entries are listed,
  // duplicates included, and the name comes from the first of them.
  EXPECT_EQ(availableVPNTypes(configs), (std::vector<VPNType>{VPNType::vpn1, VPNType::vpn1}));
  EXPECT_EQ(vpnDisplayName(configs, VPNType::vpn1), "VPN 1");
}

}  // namespace
}  // namespace tamberlyne::proxy
