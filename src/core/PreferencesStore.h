#pragma once
#include <filesystem>
#include <mutex>

#include "core/KeyValueStoring.h"

namespace tamberlyne::core {

// The process-wide preferences: one JSON object in a file. Every write replaces the file atomically (mode 0600) after
// re-reading it under a lock, so two writers keep each other's keys. A corrupt file is kept aside and replaced by
// defaults; an unwritable folder leaves the values in memory. Both say so in one error line.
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
  nlohmann::json loadFromDisk(bool reportProblems);
  void persist();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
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
