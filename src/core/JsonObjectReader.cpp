/*
 * Decodes JSON objects member by member and throws a DecodeFailure whose code and text tell what
 * went wrong and at which dotted key path. A reader wraps one object and its path, and nested
 * readers extend that path. A null member counts as missing for the optional getters but as a
 * wrong value for the required ones.
 */
#include "core/JsonObjectReader.h"

#include <cmath>
#include <limits>

namespace tamberlyne::core {
namespace {

[[noreturn]] void fail(DecodeErrorCode code, std::string description) {
  throw DecodeFailure(DecodeError{"DecodingError", static_cast<std::int64_t>(code), std::move(description)});
}

[[noreturn]] void typeMismatch(const std::string& path, const char* expected, const nlohmann::json& found) {
  // A null found where a value was needed is reported as valueNotFound; for path "a.b", expected
  // Bool and a string found, the text is: Expected Bool for key "a.b" but found a string instead.
  fail(found.is_null() ? DecodeErrorCode::valueNotFound : DecodeErrorCode::typeMismatch,
       std::string("Expected ") + expected + " for key \"" + path + "\" but found " + jsonTypeName(found) +
           " instead.");
}

}  // namespace

std::string jsonTypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

std::int64_t readInt64(const nlohmann::json& value, const std::string& path) {
  // nlohmann counts unsigned values as integers too, so they are excluded here and range-checked
  // below; the parser stores non-negative numbers as unsigned, so a plain 5 takes that path.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  const auto tooLarge = [&] { fail(DecodeErrorCode::dataCorrupted, "Number for key \"" + path + "\" does not fit in Int64."); };
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    // 9223372036854775808 is one past the Int64 maximum and fails here.
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) tooLarge();
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Whole numbers written with a fraction or exponent are accepted; 2^63 itself is out of range.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      tooLarge();
    }
    return static_cast<std::int64_t>(d);
  }
  // Strings, booleans, arrays and objects end here; typeMismatch never returns.
  typeMismatch(path, "Int64", value);
}

JsonObjectReader::JsonObjectReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
  if (!value.is_object()) {
    // The root reader has no key to name, so its message leaves the key out.
    if (path_.empty()) {
      fail(value.is_null() ? DecodeErrorCode::valueNotFound : DecodeErrorCode::typeMismatch,
           "Expected to decode a dictionary but found " + jsonTypeName(value) + " instead.");
    }
    typeMismatch(path_, "a dictionary", value);
  }
}

std::string JsonObjectReader::pathOf(std::string_view key) const {
  // An empty path with "a" gives "a"; "outer" with "inner" gives "outer.inner".
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* JsonObjectReader::member(const char* key) const {
  const auto it = value_->find(key);
  // A null member counts as absent, so the optional getters return their fallback for it.
  if (it == value_->end() || it->is_null()) return nullptr;
  return &*it;
}

const nlohmann::json& JsonObjectReader::required(const char* key, const char* expectedType) const {
  const auto it = value_->find(key);
  if (it == value_->end()) {
    // A missing key and a null value are told apart: keyNotFound here, valueNotFound through
    // typeMismatch below.
    fail(DecodeErrorCode::keyNotFound, "No value associated with key \"" + pathOf(key) + "\".");
  }
  if (it->is_null()) typeMismatch(pathOf(key), expectedType, *it);
  return *it;
}

std::int64_t JsonObjectReader::requiredInt64(const char* key) const {
  return readInt64(required(key, "Int64"), pathOf(key));
}

std::int64_t JsonObjectReader::optionalInt64(const char* key, std::int64_t fallback) const {
  const auto* value = member(key);
  return value ? readInt64(*value, pathOf(key)) : fallback;
}

std::string JsonObjectReader::requiredString(const char* key) const {
  const auto& value = required(key, "String");
  if (!value.is_string()) typeMismatch(pathOf(key), "String", value);
  return value.get<std::string>();
}

std::string JsonObjectReader::optionalString(const char* key, std::string fallback) const {
  const auto* value = member(key);
  if (!value) return fallback;
  if (!value->is_string()) typeMismatch(pathOf(key), "String", *value);
  return value->get<std::string>();
}

bool JsonObjectReader::requiredBool(const char* key) const {
  const auto& value = required(key, "Bool");
  if (!value.is_boolean()) typeMismatch(pathOf(key), "Bool", value);
  return value.get<bool>();
}

bool JsonObjectReader::optionalBool(const char* key, bool fallback) const {
  const auto* value = member(key);
  if (!value) return fallback;
  if (!value->is_boolean()) typeMismatch(pathOf(key), "Bool", *value);
  return value->get<bool>();
}

std::optional<JsonObjectReader> JsonObjectReader::optionalObject(const char* key) const {
  const auto* value = member(key);
  if (!value) return std::nullopt;
  // A present member that is not an object makes the constructor throw, naming the member by its
  // path.
  return JsonObjectReader(*value, pathOf(key));
}

std::map<std::string, std::string> JsonObjectReader::optionalStringMap(const char* key) const {
  std::map<std::string, std::string> result;
  const auto object = optionalObject(key);
  if (!object) return result;
  for (const auto& [name, value] : object->json().items()) {
    // Entry names come from the input: name the map, not the entry.
    if (!value.is_string()) typeMismatch(pathOf(key) + " entry", "String", value);
    result.emplace(name, value.get<std::string>());
  }
  return result;
}

}  // namespace tamberlyne::core
