#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tamberlyne::core {

// Why a JSON document was refused. The description names keys and JSON types only, never values from the input:
// remote documents carry proxy passwords.
struct DecodeError {
  std::string domain = "DecodingError";
  std::int64_t code = 0;
  std::string description;
  bool operator==(const DecodeError&) const = default;
};

// Decode error codes in the "DecodingError" domain.
enum class DecodeErrorCode : std::int64_t { typeMismatch = 0, valueNotFound = 1, keyNotFound = 2, dataCorrupted = 3 };

// Thrown by the readers while a document is decoded; `decodeJsonDocument` turns it into a DecodeError.
class DecodeFailure : public std::exception {
 public:
  explicit DecodeFailure(DecodeError error) : error_(std::move(error)) {}
  const DecodeError& error() const { return error_; }
  const char* what() const noexcept override { return error_.description.c_str(); }

 private:
  DecodeError error_;
};

// Strict, typed reads from one JSON object. Absent and null optional keys give the default; a present key of
// another JSON type refuses the document. Integers must be whole numbers within signed 64 bits (an integral
// number written as a fraction, such as 8080.0, counts as whole).
class JsonObjectReader {
 public:
  // Throws DecodeFailure when `value` is not an object. `path` names the object in error texts ("" for the root).
  JsonObjectReader(const nlohmann::json& value, std::string path);

  std::int64_t requiredInt64(const char* key) const;
  std::int64_t optionalInt64(const char* key, std::int64_t fallback) const;
  std::string requiredString(const char* key) const;
  std::string optionalString(const char* key, std::string fallback) const;
  bool requiredBool(const char* key) const;
  bool optionalBool(const char* key, bool fallback) const;
  // A nested object, none when absent or null.
  std::optional<JsonObjectReader> optionalObject(const char* key) const;
  // An object of strings, empty when absent or null.
  std::map<std::string, std::string> optionalStringMap(const char* key) const;

  const nlohmann::json& json() const { return *value_; }
  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view key) const;

 private:
  const nlohmann::json* member(const char* key) const;  // nullptr when absent or null
  const nlohmann::json& required(const char* key, const char* expectedType) const;

  const nlohmann::json* value_;
  std::string path_;
};

// "a string", "a number", ... for error texts.
std::string jsonTypeName(const nlohmann::json& value);
// Reads a whole number within signed 64 bits; throws DecodeFailure naming `path` otherwise.
std::int64_t readInt64(const nlohmann::json& value, const std::string& path);

// Parses UTF-8 text as JSON and decodes it; every failure, syntax included, comes back as a DecodeError.
template <typename T, typename Decode>
std::variant<T, DecodeError> decodeJsonDocument(std::string_view text, Decode&& decode) {
  const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) {
    return DecodeError{"DecodingError", static_cast<std::int64_t>(DecodeErrorCode::dataCorrupted),
                       "The data couldn’t be read because it isn’t in the correct format."};
  }
  try {
    return T(decode(document));
  } catch (const DecodeFailure& failure) {
    return failure.error();
  }
}

}  // namespace tamberlyne::core
