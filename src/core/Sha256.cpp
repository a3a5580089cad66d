/*
 * Hashes the bytes with OpenSSL's one-shot EVP_Digest and writes each digest byte as two
 * lower-case hex digits, high nibble first, so 32 bytes give 64 characters; a failed digest
 * throws.
 */
#include "core/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tamberlyne::core {

std::string sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace tamberlyne::core
