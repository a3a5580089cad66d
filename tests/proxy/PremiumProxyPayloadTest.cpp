/*
 * Checks decodePremiumPayload and its helpers against the golden vectors: every accepted wrapping
 * of the enciphered rows, which PremiumProxyDecryptError each bad reply maps to, when the cipher
 * settings are checked, plain unenciphered rows, row validation, lenient Base64 and the cleaning
 * of a body. The helpers wrap the golden ciphertext in the forms a server might send (one line, CR
 * LF lines, URL-safe letters, JSON strings), and editCiphertext changes its bytes with OpenSSL's
 * own Base64, so no expectation leans on the decoder under test. Each result is a variant of
 * decoded rows or an error.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PremiumPayloadVectors.h"
#include "proxy/PremiumProxyPayload.h"

namespace tamberlyne::proxy {
namespace {

namespace v = testing::vectors;
using Error = PremiumProxyDecryptError;

// The key and IV the golden vectors were made with; the settings tests pass their own.
const PremiumPayloadCipherSettings kCipher{v::kKey, v::kIV};

// Only line feeds are removed; the vectors use openssl's layout, which has no carriage returns.
std::string oneLine(std::string text) {
  std::erase(text, '\n');
  return text;
}

// Rewraps at 64 columns with a CR LF after every line, the last included: a 200-character text
// becomes lines of 64, 64, 64 and 8.
std::string withCRLFLines(const std::string& base64) {
  std::string out;
  const std::string line = oneLine(base64);
  for (std::size_t i = 0; i < line.size(); i += 64) out += line.substr(i, 64) + "\r\n";
  return out;
}

// Only the two letters that differ between the alphabets are swapped; "=" padding is kept.
std::string urlSafe(std::string text) {
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

// Quotes the text as a JSON string literal, so its line feeds become "\n" escapes.
std::string jsonString(const std::string& text) { return nlohmann::json(text).dump(); }

// Re-encodes the vector's bytes after an edit; the decoding side is independent of this.
std::string editCiphertext(const std::string& base64, void (*edit)(std::string&)) {
  const std::string line = oneLine(base64);
  std::string bytes(line.size(), '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()));
  length -= static_cast<int>(std::count(line.end() - 2, line.end(), '='));
  bytes.resize(static_cast<std::size_t>(length));
  edit(bytes);
  std::string out(bytes.size() * 2 + 4, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// The rows of kRowsPlaintext in order; ports 70000 and -1 come through unchanged at this level.
std::vector<DecryptedPremiumProxy> expectedRows() {
  return {{1, "203.0.113.10", 8080, "alpha", "a-pass", "2024-01-01T00:00:00"},
          {2, "203.0.113.11", 70000, "beta", "b-pass", "2024-01-02T00:00:00"},
          {3, "203.0.113.12", -1, "gamma", "g:p@ss/1", "2024-01-03T00:00:00"}};
}

struct Case {
  std::string name;
  std::string body;
};

// Every wrapping must reduce to the same ciphertext. The stray three-letter word is passed over
// because it cannot join the text as Base64, so the longest piece is tried alone.
TEST(PremiumProxyPayload, EveryWrappingOfTheGoldenCiphertextGivesTheRows) {
  const std::string b64 = v::kRowsBase64;
  const std::string line = oneLine(b64);
  const std::vector<Case> cases = {
      {"bare one line", line},
      {"openssl layout: 64 columns and a final line feed", b64},
      {"carriage return and line feed every 64", withCRLFLines(b64)},
      {"inside double quotes", "\"" + line + "\""},
      {"lines inside double quotes", "\"" + b64 + "\""},
      {"JSON string", jsonString(line)},
      {"JSON string with escaped line breaks", jsonString(b64)},
      {"URL-safe letters", urlSafe(line)},
      {"URL-safe JSON string", jsonString(urlSafe(line))},
      {"object member among short members",
       R"({"status":"ok","count":3,"payload":)" + jsonString(line) + R"(,"tail":"x"})"},
      {"object member with lines", R"({"data":)" + jsonString(b64) + "}"},
      {"second element of an array", R"(["short",)" + jsonString(line) + "]"},
      {"byte-order mark and white space", "\xEF\xBB\xBF  \n" + b64 + "  \n"},
      {"white space then a zero-width no-break space", " \n\xEF\xBB\xBF" + line},
      {"stray word before it", "abc " + line},
  };
  for (const auto& c : cases) {
    const auto result = decodePremiumPayload(c.body, kCipher);
    // The error's name is printed, and the first failing wrapping stops the test.
    ASSERT_TRUE(std::holds_alternative<std::vector<DecryptedPremiumProxy>>(result))
        << c.name << ": error " << toString(std::get<Error>(result));
    EXPECT_EQ(std::get<std::vector<DecryptedPremiumProxy>>(result), expectedRows()) << c.name;
  }
}

// Faults in the Base64 or the AES layer give decryptFailed, bytes that are not UTF-8 give
// notUTF8Ciphertext, and a body that deciphers to something other than a valid row list gives
// invalidJSON.
TEST(PremiumProxyPayload, BadRepliesGiveTheirError) {
  const std::string line = oneLine(v::kRowsBase64);
  // Puts "=" in place of the 21st character, so padding sits inside the text.
  const std::string padding = line.substr(0, 20) + "=" + line.substr(21);
  const std::vector<std::pair<Case, Error>> cases = {
      {{"truncated Base64", line.substr(0, line.size() - 5)}, Error::decryptFailed},
      {{"Base64 padding inside the text", padding}, Error::decryptFailed},
      {{"bad PKCS#7 padding", editCiphertext(line, [](std::string& b) { b.back() ^= 0x5A; })}, Error::decryptFailed},
      {{"a block short", editCiphertext(line, [](std::string& b) { b.resize(b.size() - 16); })},
       Error::decryptFailed},
      {{"a word that decodes with the text", "abcd " + line}, Error::decryptFailed},
      {{"empty body", ""}, Error::decryptFailed},
      {{"garbage text", "<html>Service Unavailable</html>"}, Error::decryptFailed},
      {{"multi-megabyte body", std::string(5 * 1024 * 1024, 'A')}, Error::decryptFailed},
      {{"not UTF-8", std::string("\xFF\xFE\x00\x41", 4)}, Error::notUTF8Ciphertext},
      {{"truncated multi-byte sequence", "[\xE2\x82"}, Error::notUTF8Ciphertext},
      {{"plaintext is an object", v::kObjectBase64}, Error::invalidJSON},
      {{"plaintext is an array of numbers", v::kNumbersBase64}, Error::invalidJSON},
      {{"plaintext is not JSON", v::kNotJSONBase64}, Error::invalidJSON},
      {{"plaintext row with a text port", v::kTextPortBase64}, Error::invalidJSON},
      // Not found inside JSON: the whole text is tried, which is not the ciphertext.
      {{"URL-safe object member", R"({"payload":)" + jsonString(urlSafe(line)) + "}"}, Error::decryptFailed},
      {{"object member of 63 characters", R"({"payload":")" + std::string(63, 'A') + "\"}"}, Error::decryptFailed},
      {{"64 characters counting a CR LF pair as one",
        R"({"payload":")" + std::string(31, 'A') + "\\r\\n" + std::string(31, 'A') + "\"}"},
       Error::decryptFailed},
      {{"nested one level deeper", R"({"outer":{"payload":)" + jsonString(line) + "}}"}, Error::decryptFailed},
      {{"rows under a key", R"({"rows":)" + v::kRowsPlaintext + "}"}, Error::decryptFailed},
  };
  // Compared by name so that a mismatch prints both errors readably.
  for (const auto& [c, expected] : cases) {
    const auto result = decodePremiumPayload(c.body, kCipher);
    ASSERT_TRUE(std::holds_alternative<Error>(result)) << c.name;
    EXPECT_EQ(toString(std::get<Error>(result)), toString(expected)) << c.name;
  }
}

// The order these cases fix: plain rows first, then the UTF-8 check, then the key and IV, which
// must each be exactly 16 bytes; sixteen "é" are 32 bytes in UTF-8, so the length is counted in
// bytes.
TEST(PremiumProxyPayload, CipherSettingsAreCheckedBeforeTheTextButAfterPlainRows) {
  const std::string line = oneLine(v::kRowsBase64);
  const std::vector<std::pair<std::string, PremiumPayloadCipherSettings>> badSettings = {
      {"key of 15", {"0123456789abcde", v::kIV}},
      {"key of 17", {"0123456789abcdefg", v::kIV}},
      {"empty key", {"", v::kIV}},
      {"16 characters that are 32 bytes", {"éééééééééééééééé", v::kIV}},
      {"IV of 15", {v::kKey, "fedcba987654321"}},
      {"empty IV", {v::kKey, ""}},
  };
  for (const auto& [name, settings] : badSettings) {
    auto result = decodePremiumPayload(line, settings);
    ASSERT_TRUE(std::holds_alternative<Error>(result)) << name;
    EXPECT_EQ(std::get<Error>(result), Error::aesKeyOrIVInvalid) << name;
    // Even garbage is a settings fault first, but a body that is not UTF-8 is reported as such.
    EXPECT_EQ(std::get<Error>(decodePremiumPayload("!!!", settings)), Error::aesKeyOrIVInvalid) << name;
    EXPECT_EQ(std::get<Error>(decodePremiumPayload("\xFF", settings)), Error::notUTF8Ciphertext) << name;
    // Plain rows need no cipher.
    result = decodePremiumPayload(v::kRowsPlaintext, settings);
    ASSERT_TRUE(std::holds_alternative<std::vector<DecryptedPremiumProxy>>(result)) << name;
  }
}

// A wrong key spoils every block and the PKCS#7 padding check fails; in CBC a wrong IV spoils only
// the first 16 plaintext bytes, so padding passes and the JSON parse fails.
TEST(PremiumProxyPayload, WrongKeyFailsAndWrongIVSpoilsTheFirstBlock) {
  const std::string line = oneLine(v::kRowsBase64);
  EXPECT_EQ(std::get<Error>(decodePremiumPayload(line, {"wrongwrongwrong!", v::kIV})), Error::decryptFailed);
  EXPECT_EQ(std::get<Error>(decodePremiumPayload(line, {v::kKey, "0000000000000000"})), Error::invalidJSON);
}

// A byte-order mark and surrounding spaces, tabs and line breaks are trimmed before the plain rows
// are recognised, and empty cipher settings do not matter for them; an empty list, plain or
// enciphered, is a success.
TEST(PremiumProxyPayload, PlainRowsComeBackInOrderAndAnEmptyListIsNoError) {
  for (const std::string& body : {v::kRowsPlaintext, "\xEF\xBB\xBF" + v::kRowsPlaintext,
                                  "\xEF\xBB\xBF \n\t" + v::kRowsPlaintext + "\r\n "}) {
    const auto result = decodePremiumPayload(body, {});
    ASSERT_TRUE(std::holds_alternative<std::vector<DecryptedPremiumProxy>>(result));
    EXPECT_EQ(std::get<std::vector<DecryptedPremiumProxy>>(result), expectedRows());
  }
  for (const std::string& body : {std::string("[]"), v::kEmptyListBase64}) {
    const auto result = decodePremiumPayload(body, kCipher);
    ASSERT_TRUE(std::holds_alternative<std::vector<DecryptedPremiumProxy>>(result)) << body;
    EXPECT_TRUE(std::get<std::vector<DecryptedPremiumProxy>>(result).empty());
  }
}

TEST(PremiumProxyPayload, RowsNeedAllSixKeysWithTheirTypes) {
  // Builds a one-row list with the given id, port and extra members text.
  const auto row = [](const std::string& id, const std::string& port, const std::string& extra = "") {
    return R"([{"IP_ID":)" + id + R"(,"IP":"h","port":)" + port +
           R"(,"username":"u","password":"p","CreatedOn":"c")" + extra + "}]";
  };
  // A port is accepted as an integer or as a float with no fraction (8080.0, 1e3 gives 1000); a
  // fraction, a string, null, a boolean or 2^63, one past the int64 maximum, rejects the list.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> ports = {
      {"8080", 8080},  {"-1", -1},    {"70000", 70000}, {"8080.0", 8080}, {"1e3", 1000},
      {"8080.5", {}},  {"\"8080\"", {}}, {"null", {}},  {"true", {}},     {"9223372036854775808", {}},
  };
  for (const auto& [port, expected] : ports) {
    const auto rows = decodePremiumRows(row("7", port));
    ASSERT_EQ(rows.has_value(), expected.has_value()) << port;
    if (expected) {
      EXPECT_EQ(rows->front().port, *expected) << port;
    }
  }
  EXPECT_TRUE(decodePremiumRows(row("7", "1", R"(,"Other":{"x":1})")));  // other keys are ignored
  // CreatedOn missing; the next cases show key names are case-sensitive, a null string field
  // fails, trailing text after the array fails and an element that is not an object fails.
  EXPECT_FALSE(decodePremiumRows(R"([{"IP_ID":1,"IP":"h","port":1,"username":"u","password":"p"}])"));
  EXPECT_FALSE(decodePremiumRows(R"([{"ip_id":1,"IP":"h","port":1,"username":"u","password":"p","CreatedOn":"c"}])"));
  EXPECT_FALSE(decodePremiumRows(R"([{"IP_ID":1,"IP":null,"port":1,"username":"u","password":"p","CreatedOn":"c"}])"));
  EXPECT_FALSE(decodePremiumRows(row("1", "1") + " x"));
  EXPECT_FALSE(decodePremiumRows(R"([[]])"));
  // One bad row spoils the list: the body then goes down the enciphered path and fails.
  const std::string mixed = R"([{"IP_ID":1,"IP":"h","port":1,"username":"u","password":"p","CreatedOn":"c"},)"
                            R"({"IP_ID":2,"IP":"h","port":"1","username":"u","password":"p","CreatedOn":"c"}])";
  // A row list with one bad row is not taken as plain rows, and as ciphertext it fails, so only
  // the presence of some error is checked.
  EXPECT_TRUE(std::holds_alternative<Error>(decodePremiumPayload(mixed, kCipher)));
}

// Characters outside the Base64 alphabet split the text into pieces; the joined pieces are decoded
// if they form valid Base64, otherwise only the longest piece is tried: "QUJ QUJE QQ" joins to
// nine invalid characters, so "QUJE" alone gives "ABD". Empty text decodes to an empty string, not
// to nothing.
TEST(PremiumProxyPayload, LenientBase64SkipsForeignCharactersThenTriesTheLongestPiece) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", std::string()},        {"QUJD", "ABC"},         {"QU\tJD", "ABC"},   {"QUI=", "AB"},
      {"QQ==", "A"},              {"Q=UI", std::nullopt},  {"QUJ", std::nullopt}, {"QQ===", std::nullopt},
      {"abc QUJD", "ABC"},        {"QUJD QUJE", "ABCABD"}, {"xy QUJ zw", std::nullopt},
      {"QUJ QUJE\u3000QQ", "ABD"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decodeBase64Lenient(text), expected) << text;
}

// The first case traces the rule: the outer whitespace and the one quote pair go, every CR and LF
// is dropped, and the spaces left at either end go too, while the space between C and D stays; a
// lone quote is kept, and doubled quotes lose only one pair.
TEST(PremiumProxyPayload, CleaningDropsOneQuotePairAndEveryLineBreak) {
  EXPECT_EQ(cleanCiphertext("  \"\n AB\r\nC D \" \n"), "ABC D");
  EXPECT_EQ(cleanCiphertext("\""), "\"");
  EXPECT_EQ(cleanCiphertext("\"\"AB\"\""), "\"AB\"");
}

}  // namespace
}  // namespace tamberlyne::proxy
