#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tamberlyne::core {

// Preference values are JSON values: text, boolean, number, and lists and maps of these.
using PreferenceValue = nlohmann::json;

// The preferences interface. Readers check the type themselves: a value of an unexpected type counts as absent.
class KeyValueStoring {
 public:
  virtual ~KeyValueStoring() = default;
  virtual std::optional<PreferenceValue> value(const std::string& key) const = 0;
  // Setting none removes the key.
  virtual void setValue(std::optional<PreferenceValue> value, const std::string& key) = 0;
  virtual void removeValue(const std::string& key) = 0;
};

}  // namespace tamberlyne::core
