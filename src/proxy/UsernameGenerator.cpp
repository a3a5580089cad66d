/*
 * Turns a username strategy into a generator and formats sequential names. std::visit picks the
 * generator class for whichever alternative the variant holds. The sequential generator adds index
 * and start in 128-bit arithmetic, so the sum cannot overflow.
 */
#include "proxy/UsernameGenerator.h"

#include <type_traits>

namespace tamberlyne::proxy {
namespace {

std::string toDecimal(__int128 value) {
  // Zero is answered here because the loop below would produce no digits for it.
  if (value == 0) return "0";
  const bool negative = value < 0;
  std::string digits;
  while (value != 0) {
    // For a negative value, % gives a non-positive digit, so its sign is flipped. For -42 the loop
    // sees -2 then -4, builds "42", and then prefixes "-".
    const auto digit = static_cast<int>(value % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    value /= 10;
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string SequentialUsernameGenerator::makeUsername(std::int64_t index) const {
  // Both operands fit in 64 bits, so their 128-bit sum is exact: INT64_MAX plus 1 prints as
  // 9223372036854775808.
  return base_ + toDecimal(static_cast<__int128>(index) + startIndex_);
}

std::unique_ptr<UsernameGenerator> makeUsernameGenerator(const UsernameGenerationStrategy& strategy) {
  return std::visit(
      [](const auto& s) -> std::unique_ptr<UsernameGenerator> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, StaticUsernameStrategy>) {
          return std::make_unique<StaticUsernameGenerator>(s.username);
        } else if constexpr (std::is_same_v<S, SequentialUsernameStrategy>) {
          return std::make_unique<SequentialUsernameGenerator>(s.base, s.startIndex);
        } else {
          // The remaining alternative is the custom strategy; its function is passed on even when
          // empty.
          return std::make_unique<CustomUsernameGenerator>(s.generator);
        }
      },
      strategy);
}

}  // namespace tamberlyne::proxy
