#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proxy/PremiumProxyDecryptError.h"

namespace tamberlyne::proxy {

// The AES-128 key and CBC initialisation vector the service enciphers premium rows with: 16 bytes each, as text.
// They come from the services file; nothing is compiled in.
struct PremiumPayloadCipherSettings {
  std::string key;
  std::string iv;

  static PremiumPayloadCipherSettings fromServicesConfig();
  bool operator==(const PremiumPayloadCipherSettings&) const = default;
};

// Standard Base64 that skips every character outside the alphabet; when that fails, the longest piece between
// white space is decoded instead (the first of equal length). None when nothing decodes.
std::optional<std::string> decodeBase64Lenient(std::string_view text);

// AES-128-CBC with PKCS#7 padding. None on any cipher failure (bad length, bad padding, wrong key size).
std::optional<std::string> aesDecrypt(std::string_view ciphertext, std::string_view key, std::string_view iv);

// Base64 text (URL-safe letters accepted) to plaintext that is a JSON array or object.
std::variant<std::string, PremiumProxyDecryptError> decryptPremiumPayload(std::string_view text,
                                                                         const PremiumPayloadCipherSettings& cipher);

}  // namespace tamberlyne::proxy
