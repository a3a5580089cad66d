/*
 * Turns a premium payload text into its decrypted JSON text. URL-safe Base64 characters are mapped
 * to standard ones, the text is Base64-decoded leniently, decrypted with AES-128-CBC under the
 * configured key and IV, and checked to be a JSON array or object. Each stage reports failure as
 * an empty optional, which decryptPremiumPayload maps onto its error values.
 */
#include "proxy/PremiumProxyCipher.h"

#include <glib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "core/ServicesConfig.h"
#include "core/Text.h"

namespace tamberlyne::proxy {
namespace {

constexpr std::size_t kKeyBytes = 16;

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // -1 marks any character outside the Base64 alphabet, including '=', which callers test for
  // separately.
  return -1;
}

// Padded standard Base64 over the alphabet characters of the text; everything else is skipped.
std::optional<std::string> decodeBase64SkippingUnknown(std::string_view text) {
  std::string kept;
  for (char c : text) {
    // Only alphabet characters and '=' survive, so spaces, line breaks, '-' and '_' are dropped
    // here.
    if (base64Value(c) >= 0 || c == '=') kept += c;
  }
  if (kept.size() % 4 != 0) return std::nullopt;
  const std::size_t firstPad = kept.find('=');
  if (firstPad != std::string::npos) {
    // At most two '=', and only at the very end: "AB=C" and "A===" are both refused.
    const std::size_t pads = kept.size() - firstPad;
    if (pads > 2 || kept.find_first_not_of('=', firstPad) != std::string::npos) return std::nullopt;
  }
  std::string out;
  out.reserve(kept.size() / 4 * 3);
  for (std::size_t i = 0; i < kept.size(); i += 4) {
    std::uint32_t group = 0;
    int pads = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = kept[i + j];
      // '=' shifts in six zero bits, so four symbols always fill 24 bits before the bytes are cut
      // out.
      group <<= 6;
      if (c == '=') {
        ++pads;
      } else {
        group |= static_cast<std::uint32_t>(base64Value(c));
      }
    }
    out += static_cast<char>((group >> 16) & 0xFF);
    // Two pads leave one real byte and one pad leaves two, so "AA==" yields a single byte.
    if (pads < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (pads < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

// Pieces of the text between white-space code points, empty pieces dropped. Invalid bytes count as text.
std::vector<std::string_view> splitAtWhitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, pos = 0;
  while (pos < text.size()) {
    const gunichar c = g_utf8_get_char_validated(text.data() + pos, static_cast<gssize>(text.size() - pos));
    // An invalid or truncated sequence advances one byte and stays part of the current piece.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++pos;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[pos])]);
    if (core::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
      if (pos > start) pieces.push_back(text.substr(start, pos - start));
      start = pos + length;
    }
    pos += length;
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

std::size_t characterCount(std::string_view piece) {
  std::size_t count = 0;
  for (unsigned char c : piece) {
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so each lead byte, single
    // byte or invalid byte counts as one character.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

PremiumPayloadCipherSettings PremiumPayloadCipherSettings::fromServicesConfig() {
  const auto& services = core::ServicesConfig::current();
  return {services.premiumPayloadKey, services.premiumPayloadIV};
}

std::optional<std::string> decodeBase64Lenient(std::string_view text) {
  // The whole text is tried first. Only when that fails is the longest white-space-separated piece
  // decoded, the earliest winning ties. For example, "xy AAAA" keeps "xyAAAA" (6 symbols,
  // refused), then decodes "AAAA" to three bytes.
  if (auto whole = decodeBase64SkippingUnknown(text)) return whole;
  const auto pieces = splitAtWhitespace(text);
  if (pieces.empty()) return std::nullopt;
  std::string_view longest = pieces.front();
  std::size_t longestCount = characterCount(longest);
  for (const auto piece : pieces) {
    const std::size_t count = characterCount(piece);
    if (count > longestCount) {
      longest = piece;
      longestCount = count;
    }
  }
  return decodeBase64SkippingUnknown(longest);
}

std::optional<std::string> aesDecrypt(std::string_view ciphertext, std::string_view key, std::string_view iv) {
  if (key.size() != kKeyBytes || iv.size() != kKeyBytes) return std::nullopt;
  if (ciphertext.size() > static_cast<std::size_t>(INT_MAX - 32)) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes) != 1) return std::nullopt;
  // The length must fit OpenSSL's int. The buffer leaves room for the update output plus the final
  // block, which together may exceed the input by up to one block.
  std::string plaintext(ciphertext.size() + 32, '\0');
  int produced = 0, finalProduced = 0;
  auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
  if (EVP_DecryptUpdate(context.get(), out, &produced, reinterpret_cast<const unsigned char*>(ciphertext.data()),
                        static_cast<int>(ciphertext.size())) != 1) {
    return std::nullopt;
  }
  // Finishing checks and strips the block padding, and a mismatch is a failure.
  if (EVP_DecryptFinal_ex(context.get(), out + produced, &finalProduced) != 1) return std::nullopt;
  plaintext.resize(static_cast<std::size_t>(produced + finalProduced));
  return plaintext;
}

std::variant<std::string, PremiumProxyDecryptError> decryptPremiumPayload(std::string_view text,
                                                                         const PremiumPayloadCipherSettings& cipher) {
  // Exactly 16 bytes each: a longer non-ASCII text would silently select another AES variant elsewhere.
  if (cipher.key.size() != kKeyBytes || cipher.iv.size() != kKeyBytes) {
    return PremiumProxyDecryptError::aesKeyOrIVInvalid;
  }
  std::string standard(text);
  // URL-safe Base64 uses '-' and '_', which the decoder would otherwise drop, so they become '+'
  // and '/'.
  if (standard.find_first_of("-_") != std::string::npos) {
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
  }
  const auto bytes = decodeBase64Lenient(standard);
  if (!bytes) return PremiumProxyDecryptError::decryptFailed;
  auto plaintext = aesDecrypt(*bytes, cipher.key, cipher.iv);
  if (!plaintext) return PremiumProxyDecryptError::decryptFailed;
  // Parses without exceptions, so a parse error gives a discarded value instead of throwing.
  const auto json = nlohmann::json::parse(*plaintext, nullptr, false);
  if (json.is_discarded() || !(json.is_array() || json.is_object())) return PremiumProxyDecryptError::invalidJSON;
  // The JSON is only checked; the caller gets the plaintext text itself.
  return std::move(*plaintext);
}

}  // namespace tamberlyne::proxy
