/*
 * Checks sha256Hex against the standard test vectors. It then checks that AnalyticsManager and
 * CrashReportingManager turn the account key into a user identifier made of the first 16 hex
 * digits of its SHA-256. The identifier is cleared when the key is absent, empty, or white space
 * only. The fixture's analytics and crashReporter members record what each manager passed on, and
 * its logs member captures log lines. The last test also swaps in file-writing local clients and
 * scans every log line, breadcrumb, snapshot and written file for the raw key.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/AnalyticsManager.h"
#include "core/CrashReportingManager.h"
#include "core/Paths.h"
#include "core/Sha256.h"

namespace tamberlyne::core {
namespace {

TEST(Sha256Hex, MatchesTheStandardTestVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Only the first 60 characters are printed on failure, so the million-character vector does not
  // flood the message.
  for (const auto& [text, digest] : vectors) EXPECT_EQ(sha256Hex(text), digest) << text.substr(0, 60);
}

struct IdentifierCase {
  const char* name;
  std::optional<std::string> accountKey;
  std::optional<std::string> analyticsID;  // none: cleared
};

// Keys made only of white space, ASCII or Unicode, clear the identifier just as an absent key
// does; other keys map to the first 16 digits of the digests above.
const IdentifierCase kIdentifierCases[] = {
    {"no key", std::nullopt, std::nullopt},
    {"empty key", "", std::nullopt},
    {"blanks and line breaks", " \n\t\r", std::nullopt},
    {"Unicode blanks", "\u00A0\u3000\u2028", std::nullopt},
    {"abc", "abc", "ba7816bf8f01cfea"},
    {"the 448-bit vector", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8"},
};

class TelemetryIdentifier : public testing::TelemetryFixture {};

TEST_F(TelemetryIdentifier, IsTheFirst16HexDigitsOfTheKeysHashOrCleared) {
  for (const auto& c : kIdentifierCases) {
    SCOPED_TRACE(c.name);
    // Resetting the flag shows that setUserID reaches the client even when it clears the
    // identifier.
    analytics.userIDSet = false;
    AnalyticsManager::setUserID(c.accountKey);
    EXPECT_TRUE(analytics.userIDSet);
    EXPECT_EQ(analytics.userID, c.analyticsID);
    // The crash reporter's cleared identifier is the empty text.
    CrashReportingManager::shared().setUserID(c.accountKey);
    EXPECT_EQ(crashReporter.userID, c.analyticsID.value_or(""));
  }
}

// The blank in " abc" is hashed rather than trimmed, even though a key made only of blanks clears
// the identifier.
TEST_F(TelemetryIdentifier, HashesTheKeyAsStoredSoALeadingBlankMatters) {
  AnalyticsManager::setUserID(" abc");
  const auto withBlank = analytics.userID;
  AnalyticsManager::setUserID("abc");
  ASSERT_TRUE(withBlank);
  EXPECT_NE(withBlank, analytics.userID);
  EXPECT_EQ(*withBlank, sha256Hex(" abc").substr(0, 16));
  CrashReportingManager::shared().setUserID(" abc");
  EXPECT_EQ(crashReporter.userID, withBlank);
}

// The account key is a secret: only its hash may leave, through no channel the key itself.
TEST_F(TelemetryIdentifier, TheAccountKeyReachesNoLogBreadcrumbEventOrReport) {
  const std::string secret = "acct-7Q9xK2mZ-secret";
  testing::TempDir dir;
  LocalAnalyticsClient localAnalytics(dir.path() / "analytics");
  LocalCrashReporter localCrash(dir.path() / "crash");
  CrashReportingManager localManager(localCrash);
  localAnalytics.setCollectionEnabled(true);
  localCrash.setCollectionEnabled(true);

  // The key is first given to the shared managers, whose clients are the fixture's doubles. The
  // client is then swapped to the local one and the key set again, so both kinds of client see it.
  AnalyticsManager::setUserID(secret);
  CrashReportingManager::shared().setUserID(secret);
  AnalyticsManager::setClient(&localAnalytics);
  AnalyticsManager::setUserID(secret);
  AnalyticsManager::logEvent(AnalyticsEvent::tabOpened());
  localManager.setUserID(secret);
  localManager.logBreadcrumb("app: launch started");
  localManager.recordNonFatal({"Tamberlyne.APIError", 1, "The request failed.", {}});
  // Restoring the fixture's client keeps the local one, which lives only in this test, from being
  // used afterwards.
  AnalyticsManager::setClient(&analytics);

  for (const auto& line : logs.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  for (const auto& crumb : crashReporter.breadcrumbs) EXPECT_EQ(crumb.find(secret), std::string::npos);
  EXPECT_EQ(analytics.userID, sha256Hex(secret).substr(0, 16));
  EXPECT_EQ(crashReporter.userID, sha256Hex(secret).substr(0, 16));
  EXPECT_EQ(localCrash.snapshot().dump().find(secret), std::string::npos);
  // Counting the files scanned keeps the loop below from passing over an empty folder without
  // checking anything.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(readFile(entry.path())->find(secret), std::string::npos) << entry.path();
  }
  EXPECT_EQ(files, 2u);  // the events file and the non-fatal report
}

}  // namespace
}  // namespace tamberlyne::core
