#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proxy/DecryptedPremiumProxy.h"
#include "proxy/PremiumProxyCipher.h"
#include "proxy/PremiumProxyDecryptError.h"

namespace tamberlyne::proxy {

using PremiumPayloadResult = std::variant<std::vector<DecryptedPremiumProxy>, PremiumProxyDecryptError>;

// Turns a premium reply body into rows: either plain JSON rows, or the Base64 AES-128-CBC encipherment of them,
// bare, quoted, as a JSON string, or as a string member or element of a top-level JSON object or array. Pure: no
// I/O, no logging, safe on any thread.
PremiumPayloadResult decodePremiumPayload(std::string_view body, const PremiumPayloadCipherSettings& cipher);

// The steps, for tests.
// A JSON array whose every element is an object with all six row keys of the right types; none otherwise.
std::optional<std::vector<DecryptedPremiumProxy>> decodePremiumRows(std::string_view bytes);
// Finds the enciphered text in the body (UTF-8 only) and cleans it.
std::variant<std::string, PremiumProxyDecryptError> extractCiphertext(std::string_view body);
// Trims, drops one pair of surrounding double quotes, and removes every line feed and carriage return.
std::string cleanCiphertext(std::string_view text);

}  // namespace tamberlyne::proxy
