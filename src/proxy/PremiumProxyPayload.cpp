/*
 * Decodes a premium reply body into proxy rows. decodePremiumPayload first tries the body as plain
 * JSON rows. Failing that, extractCiphertext finds the Base64 text: the whole body, or a string in
 * top-level JSON. cleanCiphertext trims and unwraps that text, decryptPremiumPayload deciphers it,
 * and decodePremiumRows reads the plaintext as rows. The unnamed-namespace helpers read single
 * JSON values and judge which strings look like ciphertext; no state is kept between calls.
 */
#include "proxy/PremiumProxyPayload.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "core/Text.h"

namespace tamberlyne::proxy {
namespace {

// Shorter strings inside a JSON object or array are passed over when looking for ciphertext.
constexpr std::size_t kMinimumCiphertextCharacters = 64;
constexpr std::string_view kUTF8BOM = "\xEF\xBB\xBF";

// Each JSON number path ends in an int64_t or none. An unsigned value above the int64 maximum, or
// a fraction, gives none rather than a wrapped or truncated number.
std::optional<std::int64_t> integerField(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // A whole number written with a fraction or exponent (8080.0, 1e3) reads as that integer; 8080.5 does not.
    const double v = value.get<double>();
    // The bounds are -2^63 and 2^63 as doubles; 2^63 itself is excluded because it does not fit
    // int64_t.
    if (!std::isfinite(v) || std::trunc(v) != v || v < -9223372036854775808.0 || v >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

// Extra keys are ignored; a missing key or a wrong type anywhere makes the whole row none.
std::optional<DecryptedPremiumProxy> decodeRow(const nlohmann::json& row) {
  if (!row.is_object()) return std::nullopt;
  const char* const stringKeys[] = {"IP", "username", "password", "CreatedOn"};
  for (const char* key : stringKeys) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
  }
  const auto id = row.find("IP_ID");
  const auto port = row.find("port");
  if (id == row.end() || port == row.end()) return std::nullopt;
  const auto idValue = integerField(*id);
  const auto portValue = integerField(*port);
  if (!idValue || !portValue) return std::nullopt;
  return DecryptedPremiumProxy{*idValue,
                               row["IP"].get<std::string>(),
                               *portValue,
                               row["username"].get<std::string>(),
                               row["password"].get<std::string>(),
                               row["CreatedOn"].get<std::string>()};
}

bool isValidUTF8(std::string_view text) {
  return g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool isAllowedCiphertextCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '\n' || c == '\r' || c == ' ';
}

// Long enough and made only of Base64 letters, padding, line breaks and spaces. A CR LF pair counts as one
// character, as a user-perceived character does.
bool qualifiesAsCiphertext(const std::string& value) {
  const std::string trimmed = core::trimWhitespaceAndNewlines(value);
  std::size_t characters = trimmed.size();
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (!isAllowedCiphertextCharacter(trimmed[i])) return false;
    if (trimmed[i] == '\r' && i + 1 < trimmed.size() && trimmed[i + 1] == '\n') --characters;
  }
  return characters >= kMinimumCiphertextCharacters;
}

// The candidate inside a JSON body: a top-level string, or the first qualifying string directly inside a
// top-level object (in document order) or array. Deeper values are not searched.
std::optional<std::string> candidateInJSON(std::string_view body) {
  // ordered_json keeps object members in the order written, so the first qualifying member is the
  // first in the text, not the first by key.
  const auto json = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  // A top-level string is taken whatever its length or letters; only strings inside an object or
  // array must qualify.
  if (json.is_string()) return json.get<std::string>();
  if (json.is_object() || json.is_array()) {
    for (const auto& value : json) {
      if (value.is_string() && qualifiesAsCiphertext(value.get<std::string>())) return value.get<std::string>();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<DecryptedPremiumProxy>> decodePremiumRows(std::string_view bytes) {
  const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  std::vector<DecryptedPremiumProxy> rows;
  // An empty array gives an empty vector, not none; the caller decides what no rows means.
  rows.reserve(json.size());
  for (const auto& element : json) {
    auto row = decodeRow(element);
    // One bad element rejects the whole reply, so a partly read list is never returned.
    if (!row) return std::nullopt;
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::string cleanCiphertext(std::string_view text) {
  std::string cleaned = core::trimWhitespaceAndNewlines(text);
  // Example: the input `  "QUJD\r\nREVG" ` is trimmed, loses its quotes and then its CR LF, giving
  // QUJDREVG. A lone quote has size 1 and is kept as it is.
  if (cleaned.size() > 1 && cleaned.front() == '"' && cleaned.back() == '"') {
    cleaned = core::trimWhitespaceAndNewlines(std::string_view(cleaned).substr(1, cleaned.size() - 2));
  }
  std::erase_if(cleaned, [](char c) { return c == '\n' || c == '\r'; });
  return cleaned;
}

std::variant<std::string, PremiumProxyDecryptError> extractCiphertext(std::string_view body) {
  // Checked before any parsing, so a body that is not UTF-8 reaches neither the JSON parser nor
  // the cipher.
  if (!isValidUTF8(body)) return PremiumProxyDecryptError::notUTF8Ciphertext;
  std::string whole = core::trimWhitespaceAndNewlines(body);
  if (std::string_view(whole).starts_with(kUTF8BOM)) whole.erase(0, kUTF8BOM.size());
  // When the body is not JSON or holds no candidate, the whole trimmed body is taken as the
  // ciphertext.
  if (auto candidate = candidateInJSON(body)) return cleanCiphertext(*candidate);
  return cleanCiphertext(whole);
}

PremiumPayloadResult decodePremiumPayload(std::string_view body, const PremiumPayloadCipherSettings& cipher) {
  // Stripped before the plain-JSON attempt, so a JSON array that starts with a BOM still parses as
  // rows.
  if (body.starts_with(kUTF8BOM)) body.remove_prefix(kUTF8BOM.size());
  // Plain rows win: a body that already reads as rows is never sent to the cipher.
  if (auto rows = decodePremiumRows(body)) return std::move(*rows);

  auto text = extractCiphertext(body);
  if (auto* error = std::get_if<PremiumProxyDecryptError>(&text)) return *error;
  auto plaintext = decryptPremiumPayload(std::get<std::string>(text), cipher);
  if (auto* error = std::get_if<PremiumProxyDecryptError>(&plaintext)) return *error;
  if (auto rows = decodePremiumRows(std::get<std::string>(plaintext))) return std::move(*rows);
  // Reached when the text deciphers but is not an array of well-formed rows.
  return PremiumProxyDecryptError::invalidJSON;
}

}  // namespace tamberlyne::proxy
