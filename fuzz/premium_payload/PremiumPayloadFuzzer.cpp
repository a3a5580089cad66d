// The premium service's reply body. The first byte chooses the mode: '0' (and every byte not listed) feeds the
// rest as the body itself; '1'-'8' encipher the rest with the test key, wrap it the way a service may send it, and
// check that decoding gives exactly what the plaintext holds.
#include <glib.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "proxy/PremiumProxyPayload.h"

namespace {

using namespace tamberlyne;
using proxy::PremiumPayloadResult;

// Test values only, as in the unit tests.
const proxy::PremiumPayloadCipherSettings kCipher{"0123456789abcdef", "fedcba9876543210"};

std::string encipher(std::string_view plaintext) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  FUZZ_CHECK(context != nullptr);
  FUZZ_CHECK(EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                                reinterpret_cast<const unsigned char*>(kCipher.key.data()),
                                reinterpret_cast<const unsigned char*>(kCipher.iv.data())) == 1);
  std::string out(plaintext.size() + 16, '\0');
  int produced = 0, finalProduced = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  FUZZ_CHECK(EVP_EncryptUpdate(context.get(), bytes, &produced, reinterpret_cast<const unsigned char*>(plaintext.data()),
                               static_cast<int>(plaintext.size())) == 1);
  FUZZ_CHECK(EVP_EncryptFinal_ex(context.get(), bytes + produced, &finalProduced) == 1);
  out.resize(static_cast<std::size_t>(produced + finalProduced));
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(out.data()), out.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

std::string inLines(const std::string& text, const char* lineBreak) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 64) out += text.substr(i, 64) + lineBreak;
  return out;
}

// The body for a wrapping; none when the wrapping cannot carry this text (a string inside a JSON object or array
// is only taken when it is at least 64 characters long).
std::optional<std::string> wrap(char mode, const std::string& base64) {
  switch (mode) {
    case '1': return base64;
    case '2': return inLines(base64, "\n");
    case '3': return "\"" + base64 + "\"";
    case '4': return nlohmann::json(inLines(base64, "\n")).dump();
    case '5':
      if (base64.size() < 64) return std::nullopt;
      return nlohmann::ordered_json{{"status", "ok"}, {"data", base64}}.dump();
    case '6':
      if (base64.size() < 64) return std::nullopt;
      return nlohmann::json::array({base64}).dump();
    case '7': {
      std::string urlSafe = base64;
      for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
      return urlSafe;
    }
    case '8': return "\xEF\xBB\xBF" + inLines(base64, "\r\n");
    default: return std::nullopt;
  }
}

void checkRoundTrip(char mode, std::string_view plaintext) {
  const auto body = wrap(mode, encipher(plaintext));
  if (!body) return;
  const PremiumPayloadResult decoded = proxy::decodePremiumPayload(*body, kCipher);
  if (const auto rows = proxy::decodePremiumRows(plaintext)) {
    FUZZ_CHECK(std::holds_alternative<std::vector<proxy::DecryptedPremiumProxy>>(decoded));
    FUZZ_CHECK(std::get<std::vector<proxy::DecryptedPremiumProxy>>(decoded) == *rows);
  } else {
    FUZZ_CHECK(std::holds_alternative<proxy::PremiumProxyDecryptError>(decoded));
    FUZZ_CHECK(std::get<proxy::PremiumProxyDecryptError>(decoded) == proxy::PremiumProxyDecryptError::invalidJSON);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char mode = static_cast<char>(data[0]);
  if (mode >= '1' && mode <= '8') {
    checkRoundTrip(mode, rest);
  } else {
    (void)proxy::decodePremiumPayload(rest, kCipher);
    (void)proxy::decodeBase64Lenient(rest);
  }
  return 0;
}
