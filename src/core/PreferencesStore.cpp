#include "core/PreferencesStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {

PreferencesStore* gStandardOverride = nullptr;

// An advisory lock beside the file, held while a writer re-reads and replaces it.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    const auto lockPath = file.string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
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
  values_ = loadFromDisk(true);
}

PreferencesStore& PreferencesStore::standard() {
  if (gStandardOverride) return *gStandardOverride;
  static PreferencesStore store(configDirectory() / "preferences.json");
  return store;
}

void PreferencesStore::setStandardForTesting(PreferencesStore* store) { gStandardOverride = store; }

nlohmann::json PreferencesStore::loadFromDisk(bool reportProblems) {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return nlohmann::json::object();
  auto text = readFile(file_);
  if (!text) {
    if (reportProblems) TB_LOG_ERROR("Preferences: cannot read " + file_.string() + " - starting with defaults");
    return nlohmann::json::object();
  }
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) return parsed;
  if (!reportProblems) return values_;
  // Keep the unreadable file so nothing the user stored is lost without a copy.
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  auto aside = file_;
  aside += ".corrupt-" + std::to_string(stamp);
  std::filesystem::rename(file_, aside, ec);
  TB_LOG_ERROR("Preferences: " + file_.string() + " is not a JSON object - kept as " + aside.filename().string() +
               ", starting with defaults" + (ec ? " (could not move it: " + ec.message() + ")" : ""));
  return nlohmann::json::object();
}

std::optional<PreferenceValue> PreferencesStore::value(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end() || it->is_null()) return std::nullopt;
  return *it;
}

void PreferencesStore::setValue(std::optional<PreferenceValue> value, const std::string& key) {
  std::lock_guard lock(mutex_);
  ensurePrivateDirectory(file_.parent_path());
  FileLock fileLock(file_);
  // Take what another writer stored since we read, then apply our one change.
  std::error_code ec;
  if (std::filesystem::exists(file_, ec)) values_ = loadFromDisk(false);
  if (value && !value->is_null()) {
    values_[key] = std::move(*value);
  } else {
    values_.erase(key);
  }
  persist();
}

void PreferencesStore::removeValue(const std::string& key) { setValue(std::nullopt, key); }

void PreferencesStore::persist() {
  std::string error;
  if (writeFileAtomically(file_, values_.dump(2) + "\n", &error)) {
    writeFailureReported_ = false;
    return;
  }
  if (!writeFailureReported_) {
    TB_LOG_ERROR("Preferences: cannot write " + file_.string() + " (" + error + ") - values kept in memory only");
    writeFailureReported_ = true;
  }
}

}  // namespace tamberlyne::core
