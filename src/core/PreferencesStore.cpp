/*
 * Keeps the preferences as one JSON object in memory, mirrored to a file. Every change is queued
 * in unsaved_, then, under an advisory lock file, the current file is re-read and all queued
 * changes are applied over it before the whole object is written atomically. A file that is
 * unreadable or not an object is renamed aside with a timestamped name; if that rename fails, the
 * store stops touching the disk and keeps everything in memory. The in-process mutex guards
 * values_, unsaved_ and the flags; the lock file orders writers across processes.
 */
#include "core/PreferencesStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {

PreferencesStore* gStandardOverride = nullptr;

// An advisory lock beside the file, held while a writer re-reads and replaces it.
class FileLock {
 public:
  // The lock file sits beside the data file as "<name>.lock".
  explicit FileLock(const std::filesystem::path& file) {
    const auto lockPath = file.string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock blocks until any other holder, in this or another process, releases it; if open fails
    // the write goes ahead unlocked.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    // Closing the descriptor releases the flock, so the lock lasts exactly as long as this object.
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

PreferencesStore::PreferencesStore(std::filesystem::path file) : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  // A missing file gives an empty object with no error line; only a present but unusable file is
  // set aside.
  values_ = loadFromDisk("starting with defaults").value_or(nlohmann::json::object());
}

PreferencesStore& PreferencesStore::standard() {
  if (gStandardOverride) return *gStandardOverride;
  // Built on the first call that finds no override, so tests that install one early never create
  // the real file's store.
  static PreferencesStore store(configDirectory() / "preferences.json");
  return store;
}

void PreferencesStore::setStandardForTesting(PreferencesStore* store) { gStandardOverride = store; }

std::optional<nlohmann::json> PreferencesStore::loadFromDisk(const std::string& outcome) {
  std::error_code ec;
  // An error while checking counts as absent, like a missing file.
  if (!std::filesystem::exists(file_, ec)) return std::nullopt;
  auto text = readFile(file_);
  if (!text) {
    setAside("cannot be read", outcome);
    return std::nullopt;
  }
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  // Valid JSON that is not an object, such as [1] or "x", is treated as corrupt.
  if (!parsed.is_discarded() && parsed.is_object()) return parsed;
  setAside("is not a JSON object", outcome);
  return std::nullopt;
}

// Moves the unusable file to a name of its own so that no later write replaces what the user stored.
void PreferencesStore::setAside(const std::string& problem, const std::string& outcome) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  std::error_code ec;
  auto aside = file_;
  // A second corrupt file within the same second finds that name taken and gets "-1", then "-2",
  // and so on.
  aside += ".corrupt-" + std::to_string(stamp);
  for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
    aside = file_;
    aside += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    // From here on setValue never locks, re-reads or writes the file, so the unusable file stays
    // as it is.
    keepOffDisk_ = true;
    TB_LOG_ERROR("Preferences: " + file_.string() + " " + problem + " and could not be moved aside (" + ec.message() +
                 ") - it is left as it is, " + outcome + ", values kept in memory only");
    return;
  }
  TB_LOG_ERROR("Preferences: " + file_.string() + " " + problem + " - kept as " + aside.filename().string() + ", " +
               outcome);
}

std::optional<PreferenceValue> PreferencesStore::value(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // A stored null reads as absent, matching setValue, which turns null into removal.
  if (it == values_.end() || it->is_null()) return std::nullopt;
  return *it;
}

void PreferencesStore::setValue(std::optional<PreferenceValue> value, const std::string& key) {
  std::lock_guard lock(mutex_);
  // A null value is turned into none so that it removes the key rather than storing null.
  if (value && value->is_null()) value.reset();
  unsaved_[key] = std::move(value);
  std::optional<FileLock> fileLock;
  if (!keepOffDisk_) {
    ensurePrivateDirectory(file_.parent_path());
    // The folder is made first because the lock file lives in it.
    fileLock.emplace(file_);
    // Take what another writer stored since we read, then apply our own changes over it.
    if (auto onDisk = loadFromDisk("keeping the values in memory")) values_ = std::move(*onDisk);
  }
  // Every queued change, not only this one, is re-applied, so keys from an earlier failed write
  // are not lost when the file is reloaded.
  for (const auto& [changedKey, changed] : unsaved_) {
    if (changed) {
      values_[changedKey] = *changed;
    } else {
      values_.erase(changedKey);
    }
  }
  // unsaved_ is cleared only after a write succeeds; while off disk or after a failed write the
  // changes stay queued for the next call.
  if (!keepOffDisk_ && persist()) unsaved_.clear();
}

void PreferencesStore::removeValue(const std::string& key) { setValue(std::nullopt, key); }

bool PreferencesStore::persist() {
  std::string error;
  // Invalid UTF-8 in a stored text is written replaced rather than failing the whole write.
  const auto text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (writeFileAtomically(file_, text, &error)) {
    // Resetting the latch lets a later failure be reported again after a success in between.
    writeFailureReported_ = false;
    return true;
  }
  // One error line per run of failures, however many writes fail in a row.
  if (!writeFailureReported_) {
    TB_LOG_ERROR("Preferences: cannot write " + file_.string() + " (" + error + ") - values kept in memory only");
    writeFailureReported_ = true;
  }
  return false;
}

}  // namespace tamberlyne::core
