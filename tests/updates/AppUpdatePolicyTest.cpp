/*
 * Tests AppUpdatePolicy: forgiving parsing of marketing version text, ordering by major then minor
 * then patch, build numbers that only break ties, and the update decision built from minimum,
 * latest, force and optional, through both evaluate and decide.
 */
#include <gtest/gtest.h>

#include <string>

#include "UpdatesFakes.h"
#include "updates/AppUpdatePolicy.h"

namespace tamberlyne::updates {
namespace {

TEST(AppUpdatePolicy, ParsesMarketingVersionsAndNeverFails) {
  struct Case {
    std::string text;
    MarketingVersion expected;
  };
  // The cases show the rules. Text splits on dots, empty parts are skipped, and only the first
  // three remaining parts count. A part that is not a whole signed decimal integer within int64
  // range becomes 0; this covers a leading space, letters, a suffix, a lone sign and overflow.
  // Missing parts are 0.
  const std::vector<Case> cases{
      {"3.8.0", {3, 8, 0}},
      {"3..8", {3, 8, 0}},
      {"3.8", {3, 8, 0}},
      {"3", {3, 0, 0}},
      {"03.8.0", {3, 8, 0}},
      {"3.8.0.9", {3, 8, 0}},
      {"3.8.0.1", {3, 8, 0}},
      {"3.8.1-beta", {3, 8, 0}},
      {"x3.8.1", {0, 8, 1}},
      {" 3.8", {0, 8, 0}},
      {"", {0, 0, 0}},
      {"...", {0, 0, 0}},
      {"+3.8.0", {3, 8, 0}},
      {"-1.0.0", {-1, 0, 0}},
      {"+.-.3", {0, 0, 3}},
      {"v3.8.0", {0, 8, 0}},
      {"9223372036854775807.1.2", {INT64_MAX, 1, 2}},
      {"9223372036854775808.1.2", {0, 1, 2}},
      {"-9223372036854775808.1", {INT64_MIN, 1, 0}},
      {std::string(100'000, '9') + ".4.5", {0, 4, 5}},
      {std::string(100'000, '.') + "7", {7, 0, 0}},
      {"3.8.0" + std::string(50'000, '.') + "1.2.3", {3, 8, 0}},
  };
  for (const auto& c : cases) {
    // Only the first 40 characters are traced, so the 100000-character inputs stay readable in
    // failures.
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(AppUpdatePolicy::parseMarketingVersion(c.text), c.expected);
  }
}

TEST(AppUpdatePolicy, ComparesMajorThenMinorThenPatch) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  // Comparison uses the parsed triples, so extra parts and suffixes are ignored, and "3.10" beats
  // "3.9.9" as numbers rather than as text.
  const std::vector<Case> cases{
      {"3..8", "3.8.0", std::strong_ordering::equal},
      {"3.8.0.9", "3.8.0", std::strong_ordering::equal},
      {"3.8.1-beta", "3.8.0", std::strong_ordering::equal},
      {"3.7.9", "3.8.0", std::strong_ordering::less},
      {"3.10", "3.9.9", std::strong_ordering::greater},
      {"4", "3.99.99", std::strong_ordering::greater},
      {"-1.0.0", "0.0.0", std::strong_ordering::less},
      {"", "0.0.1", std::strong_ordering::less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(AppUpdatePolicy::compareMarketingVersions(c.a, c.b), c.expected);
  }
}

TEST(AppUpdatePolicy, BuildOnlyBreaksATieOfVersions) {
  // isBelow(running, required version, required build): the build counts only when the versions
  // are equal. So 3.9.0 build 1 is not below 3.8.0 build 900.
  EXPECT_TRUE(AppUpdatePolicy::isBelow({"3.8.0", 5}, "3.8.0", 6));
  EXPECT_FALSE(AppUpdatePolicy::isBelow({"3.8.0", 5}, "3.8.0", 5));
  EXPECT_FALSE(AppUpdatePolicy::isBelow({"3.9.0", 1}, "3.8.0", 900));
  EXPECT_TRUE(AppUpdatePolicy::isBelow({"3.7.9", 900}, "3.8.0", 0));
}

TEST(AppUpdatePolicy, DecisionForVersionsAroundTheMinimumAndTheLatest) {
  // Minimum 3.8.0 build 380, latest 3.9.0 build 390.
  struct Case {
    RunningVersion running;
    bool force;
    bool optional;
    UpdateDecision expected;
  };
  using D = UpdateDecision;
  // Below the minimum always wins, whatever force and optional say. Between the minimum and the
  // latest, force outranks optional. At or above the latest, 3.9.0 build 390, there is no update.
  // 3.8.5 build 1 passes the minimum because its version is higher, so its build is never
  // compared.
  const std::vector<Case> cases{
      {{"3.7.9", 999}, false, false, D::belowMinimum},
      {{"3.7.9", 999}, true, true, D::belowMinimum},
      {{"3.8.0", 379}, false, false, D::belowMinimum},
      {{"0.0.0", 0}, false, false, D::belowMinimum},
      {{"3.8.0", 380}, false, false, D::none},
      {{"3.8.0", 380}, true, false, D::forceLatest},
      {{"3.8.0", 380}, false, true, D::optionalUpdate},
      {{"3.8.0", 380}, true, true, D::forceLatest},
      {{"3.8.5", 1}, true, false, D::forceLatest},
      {{"3.9.0", 389}, true, false, D::forceLatest},
      {{"3.9.0", 389}, false, true, D::optionalUpdate},
      {{"3.9.0", 390}, true, true, D::none},
      {{"3.9.1", 1}, true, true, D::none},
      {{"4.0", 0}, true, true, D::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.running.marketing + " build " + std::to_string(c.running.build) + " force " +
                 std::to_string(c.force) + " optional " + std::to_string(c.optional));
    FakeUpdateConfigSource source;
    source.targets = {"3.8.0", 380, "3.9.0", 390, c.optional};
    source.force = c.force;
    EXPECT_EQ(AppUpdatePolicy::evaluate(source, c.running), c.expected);
  }
}

TEST(AppUpdatePolicy, DecisionTableRows) {
  using D = UpdateDecision;
  for (bool belowLatest : {false, true}) {
    for (bool force : {false, true}) {
      for (bool optional : {false, true}) {
        // In decide(belowMinimum, belowLatest, force, optional), a true first argument always
        // gives belowMinimum, and being neither below the minimum nor below the latest always
        // gives none.
        EXPECT_EQ(AppUpdatePolicy::decide(true, belowLatest, force, optional), D::belowMinimum);
        EXPECT_EQ(AppUpdatePolicy::decide(false, false, force, optional), D::none);
      }
    }
  }
  EXPECT_EQ(AppUpdatePolicy::decide(false, true, true, false), D::forceLatest);
  EXPECT_EQ(AppUpdatePolicy::decide(false, true, false, true), D::optionalUpdate);
  // Below the latest with neither flag set asks for nothing.
  EXPECT_EQ(AppUpdatePolicy::decide(false, true, false, false), D::none);
}

}  // namespace
}  // namespace tamberlyne::updates
