#pragma once
#include <string>
#include <string_view>

namespace tamberlyne::core {

// True for the code points the platform counts as "white space and line breaks": U+0009-U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWhitespaceOrNewline(char32_t codePoint);

// Trims those code points from both ends of UTF-8 text. Invalid UTF-8 bytes are kept as they are.
std::string trimWhitespaceAndNewlines(std::string_view text);

// True when the text is empty after trimming.
bool isBlank(std::string_view text);

std::string toLowerAscii(std::string_view text);

}  // namespace tamberlyne::core
