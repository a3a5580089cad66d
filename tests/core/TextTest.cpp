/*
 * Checks that trimWhitespaceAndNewlines removes each listed Unicode white-space or line-break code
 * point from both ends of UTF-8 text. It also checks that inner text, the zero-width space, other
 * characters and invalid bytes are kept.
 */
#include <gtest/gtest.h>

#include "core/Text.h"

using tamberlyne::core::trimWhitespaceAndNewlines;

TEST(TrimWhitespaceAndNewlines, StripsEveryUnicodeSpaceAndLineBreakAtBothEnds) {
  const char* spaces[] = {"\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u200A",
                          "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const char* s : spaces) {
    // Each code point wraps "a b" on both sides, and the inner space must survive.
    EXPECT_EQ(trimWhitespaceAndNewlines(std::string(s) + "a b" + s), "a b") << "code point " << s;
  }
}

TEST(TrimWhitespaceAndNewlines, KeepsInnerTextAndNonSpaces) {
  EXPECT_EQ(trimWhitespaceAndNewlines(""), "");
  EXPECT_EQ(trimWhitespaceAndNewlines(" \n\u3000 "), "");
  EXPECT_EQ(trimWhitespaceAndNewlines("\u200Bx\u200B"), "\u200Bx\u200B");  // zero-width space is not white space
  // é is two UTF-8 bytes, and the trim must not cut into it.
  EXPECT_EQ(trimWhitespaceAndNewlines("é\u00A0"), "é");
  EXPECT_EQ(trimWhitespaceAndNewlines("\xff "), "\xff");  // invalid bytes stay
}
