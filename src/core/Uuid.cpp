/*
 * Makes, prints and parses 16-byte version 4 UUIDs. random fills the bytes from OpenSSL and then
 * sets the version and variant bits; toString and parse share the 8-4-4-4-12 layout, printing
 * upper case and accepting either case.
 */
#include "core/Uuid.h"

#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace tamberlyne::core {

Uuid Uuid::random() {
  Uuid id;
  if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1) {
    throw std::runtime_error("no randomness for a UUID");
  }
  // The high nibble of byte 6 becomes 4 (the version) and the top two bits of byte 8 become 10
  // (the variant): 0xFF turns into 0x4F and 0xBF.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

std::string Uuid::toString() const {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10: 32 hex digits plus 4 dashes make 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 0x0F];
  }
  return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid id;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    // These are the dash positions in the text; every other pair of characters is one byte, so
    // exactly 16 bytes are written.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return id;
}

std::size_t UuidHash::operator()(const Uuid& id) const noexcept {
  std::size_t h;
  // The hash is the first sizeof(std::size_t) bytes, copied with memcpy so no unaligned read
  // occurs.
  std::memcpy(&h, id.bytes.data(), sizeof h);
  return h;
}

}  // namespace tamberlyne::core
