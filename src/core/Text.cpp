/*
 * Trims Unicode white space from UTF-8 text by decoding whole sequences at each end and stopping
 * at the first one that is not white space or does not decode. Because a byte that fails to decode
 * stops the trim, it and everything between it and the other end are kept.
 */
#include "core/Text.h"

#include <cctype>
#include <optional>

namespace tamberlyne::core {
namespace {

struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// Decodes one UTF-8 sequence at `pos`; none for invalid bytes.
std::optional<Decoded> decodeAt(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return Decoded{b0, 1};
  // The lead byte gives the length: 110xxxxx is two bytes, 1110xxxx three, 11110xxx four; a
  // continuation byte or 0xF8 and above gives 0, treated as invalid.
  std::size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || pos + len > s.size()) return std::nullopt;
  // Keeps the lead byte's payload bits: for a three-byte sequence the mask is 0xFF >> 4 = 0x0F.
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return Decoded{cp, len};
}

// Start of the UTF-8 sequence that ends right before `end`.
std::size_t sequenceStartBefore(std::string_view s, std::size_t end) {
  // Steps back over at most three continuation bytes (10xxxxxx), stopping at index 0.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto d = decodeAt(text, begin);
    if (!d || !isWhitespaceOrNewline(d->codePoint)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // max keeps the step from crossing begin, and the decoded sequence must end exactly at end, so
    // a stray continuation byte stops the trim.
    const std::size_t start = std::max(begin, sequenceStartBefore(text, end));
    auto d = decodeAt(text, start);
    if (!d || start + d->length != end || !isWhitespaceOrNewline(d->codePoint)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

bool isBlank(std::string_view text) { return trimWhitespaceAndNewlines(text).empty(); }

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower on a negative char value is
  // undefined.
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace tamberlyne::core
