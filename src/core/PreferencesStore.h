#pragma once
#include <filesystem>
#include <map>
#include <mutex>

#include "core/KeyValueStoring.h"

namespace tamberlyne::core {

// The process-wide preferences: one JSON object in a file. Every write replaces the file atomically (mode 0600) after
// re-reading it under a lock, so two writers (objects or processes) keep each other's keys. A corrupt or unreadable
// file is moved aside before anything is written over its name, and the store goes on with defaults (at start) or
// its values in memory (later); an unwritable folder leaves the values in memory. Each says so in one error line.
class PreferencesStore final : public KeyValueStoring {
 public:
  explicit PreferencesStore(std::filesystem::path file);

  // The store behind the standard user defaults: $XDG_CONFIG_HOME/tamberlyne/preferences.json, made on first use.
  static PreferencesStore& standard();
  // Points `standard()` at another store (tests); nullptr restores the default one.
  static void setStandardForTesting(PreferencesStore* store);

  std::optional<PreferenceValue> value(const std::string& key) const override;
  void setValue(std::optional<PreferenceValue> value, const std::string& key) override;
  void removeValue(const std::string& key) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  // The file's object; none when there is no file or it was unusable (then it is set aside, with one error line).
  std::optional<nlohmann::json> loadFromDisk(const std::string& outcome);
  void setAside(const std::string& problem, const std::string& outcome);
  bool persist();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
  // Changes not yet on disk (none = removed); re-applied over the file's current contents at each write.
  std::map<std::string, std::optional<PreferenceValue>> unsaved_;
  // Set when an unusable file could not be moved aside: it is then never overwritten.
  bool keepOffDisk_ = false;
  bool writeFailureReported_ = false;
};

// A cheap handle over the standard preferences; each user makes its own.
class UserDefaultsKeyValueStore final : public KeyValueStoring {
 public:
  UserDefaultsKeyValueStore() : defaults_(PreferencesStore::standard()) {}
  explicit UserDefaultsKeyValueStore(PreferencesStore& defaults) : defaults_(defaults) {}
  std::optional<PreferenceValue> value(const std::string& key) const override { return defaults_.value(key); }
  void setValue(std::optional<PreferenceValue> value, const std::string& key) override {
    defaults_.setValue(std::move(value), key);
  }
  void removeValue(const std::string& key) override { defaults_.removeValue(key); }

 private:
  PreferencesStore& defaults_;
};

}  // namespace tamberlyne::core
