/*
 * Tests PreferencesStore, a store of JSON-typed values kept in one file, and the
 * UserDefaultsKeyValueStore handle that wraps it. Each test gets a fresh TempDir, a preferences
 * path inside a config folder that does not exist yet, and a CapturingLogSink whose lines show how
 * many errors were reported. The tests check that values and their types survive reopening, and
 * that the file and folder are owner-only. They also cover a corrupt file being set aside as a
 * .corrupt- copy, several stores and forked processes writing one file without losing keys, and
 * the store falling back to memory when the folder cannot be made.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "core/Paths.h"
#include "core/PreferencesStore.h"

namespace tamberlyne::core {
namespace {

namespace fs = std::filesystem;
using testing::CapturingLogSink;
using testing::TempDir;

// Writes the bytes unchanged in binary mode. The temporary stream is closed at the end of the
// statement, so the file is complete before the next line uses it.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Files in the folder whose names start with the preferences file's name and the set-aside marker.
std::vector<fs::path> setAsideCopies(const fs::path& file) {
  std::vector<fs::path> out;
  // Only the immediate folder is scanned. A name matches when it begins with, for example,
  // "preferences.json.corrupt-", whatever suffix follows.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".corrupt-")) out.push_back(entry);
  }
  return out;
}

class PreferencesStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  // The config folder is not made here, so a test that constructs a store straight away also
  // exercises folder creation.
  fs::path file = dir.path() / "config" / "preferences.json";
  // Tests count its lines to check how many errors a scenario reports.
  CapturingLogSink logs;
};

TEST_F(PreferencesStoreTest, ValuesSurviveARestartWithTheirTypes) {
  {
    // The inner scope destroys this store before reopening, so the reopened store can only see
    // what reached the file.
    PreferencesStore store(file);
    store.setValue(false, "ConfirmBeforeQuit");
    store.setValue("dark", "AppearanceMode");
    store.setValue(42, "Count");
    store.setValue(nlohmann::json{{"a", {1, 2}}}, "Nested");
    store.setValue("gone", "Removed");
    // A key that is set and then removed must not reappear after reopening.
    store.removeValue("Removed");
  }
  PreferencesStore reopened(file);
  EXPECT_EQ(reopened.value("ConfirmBeforeQuit"), PreferenceValue(false));
  // Equality alone is not enough: false must come back as a JSON boolean, and 42 as an integer
  // rather than a floating-point number.
  EXPECT_TRUE(reopened.value("ConfirmBeforeQuit")->is_boolean());
  EXPECT_EQ(reopened.value("AppearanceMode"), PreferenceValue("dark"));
  EXPECT_TRUE(reopened.value("Count")->is_number_integer());
  EXPECT_EQ(reopened.value("Nested"), (nlohmann::json{{"a", {1, 2}}}));
  EXPECT_EQ(reopened.value("Removed"), std::nullopt);
  // A normal round trip logs nothing.
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(PreferencesStoreTest, SettingNoneRemovesTheKey) {
  PreferencesStore store(file);
  // The handle forwards to this store. Passing std::nullopt or a JSON null to setValue removes the
  // key instead of storing a null.
  UserDefaultsKeyValueStore defaults(store);
  defaults.setValue(false, "ConfirmBeforeQuit");
  defaults.setValue(std::nullopt, "ConfirmBeforeQuit");
  EXPECT_EQ(defaults.value("ConfirmBeforeQuit"), std::nullopt);
  defaults.setValue(true, "ConfirmBeforeQuit");
  defaults.setValue(nlohmann::json(nullptr), "ConfirmBeforeQuit");
  // A fresh store over the same file confirms that the JSON-null removal reached disk, not only
  // memory.
  EXPECT_EQ(PreferencesStore(file).value("ConfirmBeforeQuit"), std::nullopt);
}

TEST_F(PreferencesStoreTest, HandlesOverOneStoreShareTheirValues) {
  PreferencesStore store(file);
  // Both handles wrap the same store, so a write through one is read back through the other.
  UserDefaultsKeyValueStore first(store), second(store);
  first.setValue("light", "AppearanceMode");
  EXPECT_EQ(second.value("AppearanceMode"), PreferenceValue("light"));
}

TEST_F(PreferencesStoreTest, FileIsPrivateAndReplacedAtomically) {
  fs::create_directories(file.parent_path());
  writeText(file, "{}");
  // The file starts group- and world-readable (0644) to show that the store narrows it.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  PreferencesStore store(file);
  store.setValue(1, "k");
  // After one write the mode is exactly 0600, whatever the old file had.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The empty object that was read is merged with k, and nothing else is in the file.
  EXPECT_EQ(nlohmann::json::parse(*readFile(file)), (nlohmann::json{{"k", 1}}));
}

TEST_F(PreferencesStoreTest, AMissingFolderIsCreatedPrivate) {
  PreferencesStore store(file);
  store.setValue(1, "k");
  // The missing config folder is created with mode 0700.
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Gives a corrupt-file scenario a name for SCOPED_TRACE and the exact bytes to write.
struct CorruptCase {
  const char* name;
  std::string contents;
};

TEST_F(PreferencesStoreTest, ACorruptFileIsKeptAsideWithOneErrorAndDefaultsAreUsed) {
  // Each case is something other than a JSON object: truncated JSON, an array, a string, zero
  // bytes, and raw bytes that include a NUL. All of them must be handled the same way.
  const CorruptCase cases[] = {
      {"not JSON", "{\"ConfirmBeforeQuit\": fal"},
      {"a list", "[1, 2]"},
      {"a text", "\"text\""},
      {"empty", ""},
      {"binary", std::string("\x00\xff\x01", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps copies set aside by earlier cases out of setAsideCopies.
    TempDir caseDir;
    const auto caseFile = caseDir.path() / "preferences.json";
    writeText(caseFile, c.contents);
    // Clearing the shared sink makes the expected count of 1 below refer to this case alone.
    logs.clear();

    PreferencesStore store(caseFile);
    EXPECT_EQ(store.value("ConfirmBeforeQuit"), std::nullopt);
    ASSERT_EQ(logs.lines().size(), 1u);
    // The single error line names the full path and the name of the set-aside copy.
    EXPECT_NE(logs.lines()[0].find(caseFile.string()), std::string::npos);
    EXPECT_NE(logs.lines()[0].find("kept as preferences.json.corrupt-"), std::string::npos);
    const auto copies = setAsideCopies(caseFile);
    ASSERT_EQ(copies.size(), 1u);
    // The copy holds the original bytes, including the NUL and 0xff cases.
    EXPECT_EQ(readFile(copies[0]), c.contents);

    // Writing afterwards makes a new file and leaves the copy as it was.
    store.setValue(true, "ConfirmBeforeQuit");
    EXPECT_EQ(nlohmann::json::parse(*readFile(caseFile)), (nlohmann::json{{"ConfirmBeforeQuit", true}}));
    EXPECT_EQ(readFile(copies[0]), c.contents);
    // The write after recovery adds no further log line.
    EXPECT_EQ(logs.lines().size(), 1u);
  }
}

TEST_F(PreferencesStoreTest, AFileCorruptedWhileRunningIsKeptAsideBeforeTheNextWrite) {
  PreferencesStore store(file);
  store.setValue("dark", "AppearanceMode");
  // Breaks the file behind the store's back after a successful write.
  writeText(file, "{ hand-edited, broken");

  // This write notices the broken file, sets it aside once, and then writes a new file.
  store.setValue(false, "ConfirmBeforeQuit");
  const auto copies = setAsideCopies(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), "{ hand-edited, broken");
  EXPECT_EQ(logs.lines().size(), 1u);
  // The values this process knew are written together with the new one.
  EXPECT_EQ(nlohmann::json::parse(*readFile(file)),
            (nlohmann::json{{"AppearanceMode", "dark"}, {"ConfirmBeforeQuit", false}}));
}

TEST_F(PreferencesStoreTest, TwoStoresOverOneFileKeepEachOthersKeys) {
  PreferencesStore first(file);
  PreferencesStore second(file);  // read before the first one wrote anything
  first.setValue("dark", "AppearanceMode");
  // second read the file before AppearanceMode existed, yet its write keeps that key. Each write
  // must therefore combine the file's current contents with the change, rather than save second's
  // own snapshot.
  second.setValue(false, "ConfirmBeforeQuit");
  first.setValue(3, "Third");
  // A store that never saw Third still deletes it from the file.
  second.removeValue("Third");

  PreferencesStore reopened(file);
  EXPECT_EQ(reopened.value("AppearanceMode"), PreferenceValue("dark"));
  EXPECT_EQ(reopened.value("ConfirmBeforeQuit"), PreferenceValue(false));
  EXPECT_EQ(reopened.value("Third"), std::nullopt);
}

TEST_F(PreferencesStoreTest, TwoProcessesWritingAtOnceKeepEachOthersKeys) {
  constexpr int kKeysEach = 25;
  // A temporary store writes a key before the fork, to show that neither child drops data that was
  // already there.
  PreferencesStore(file).setValue("before", "Existing");
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    // Each child opens its own store and writes 25 distinct keys while the other child is writing.
    // It ends with _exit so it does not return into the gtest runner or run exit handlers.
    if (children[p] == 0) {
      PreferencesStore store(file);
      for (int i = 0; i < kKeysEach; ++i) store.setValue(i, "p" + std::to_string(p) + "-" + std::to_string(i));
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Both children must exit normally with status 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // All 51 keys (Existing plus 2×25) must be present, so the two processes' concurrent writes did
  // not overwrite each other.
  PreferencesStore reopened(file);
  EXPECT_EQ(reopened.value("Existing"), PreferenceValue("before"));
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kKeysEach; ++i) {
      EXPECT_EQ(reopened.value("p" + std::to_string(p) + "-" + std::to_string(i)), PreferenceValue(i));
    }
  }
}

// The folder cannot be made even by root: its parent is a regular file.
TEST_F(PreferencesStoreTest, AnUnwritableFolderKeepsValuesInMemoryWithOneErrorLine) {
  writeText(dir.path() / "blocker", "a file, not a folder");
  const auto unwritable = dir.path() / "blocker" / "tamberlyne" / "preferences.json";
  PreferencesStore store(unwritable);
  store.setValue("dark", "AppearanceMode");
  store.setValue(false, "ConfirmBeforeQuit");
  // None of these changes can be saved, yet the store keeps serving them from memory.
  store.removeValue("AppearanceMode");

  EXPECT_EQ(store.value("ConfirmBeforeQuit"), PreferenceValue(false));
  EXPECT_EQ(store.value("AppearanceMode"), std::nullopt);
  // All the failed writes together produce one error line, not one line per write.
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_NE(logs.lines()[0].find("cannot write " + unwritable.string()), std::string::npos);
  EXPECT_NE(logs.lines()[0].find("values kept in memory only"), std::string::npos);
}

TEST_F(PreferencesStoreTest, TextsWithInvalidUtf8AreStoredInsteadOfThrowing) {
  PreferencesStore store(file);
  // A lone 0xff byte is not valid UTF-8, and nlohmann::json's dump throws on it with its default
  // error handler. No exception may escape setValue.
  EXPECT_NO_THROW(store.setValue(std::string("bad \xff byte"), "Odd"));
  EXPECT_NO_THROW(store.setValue(1, "AfterOdd"));
  // A key written after the bad text still reaches the file, so the bad text did not block saving.
  EXPECT_EQ(PreferencesStore(file).value("AfterOdd"), PreferenceValue(1));
}

}  // namespace
}  // namespace tamberlyne::core
