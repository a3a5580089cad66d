/*
 * Builds the main bundle once from build-time constants and reads its texts, falling back when a
 * key is absent or not a text. The build text is parsed into a signed 64-bit number, with 0 for
 * anything that is not a whole decimal.
 */
#include "core/Bundle.h"

#include <charconv>

#include "BundleInfo.h"

namespace tamberlyne::core {
namespace {

// A number stored under the key also gives the fallback: only string values count.
std::string textOr(const nlohmann::json& dict, const char* key, const char* fallback) {
  if (!dict.is_object()) return fallback;
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

}  // namespace

const Bundle& Bundle::main() {
  static const Bundle bundle{nlohmann::json{
      {"CFBundleIdentifier", bundle::kIdentifier},
      {"CFBundleShortVersionString", bundle::kShortVersion},
      {"CFBundleVersion", bundle::kBuildNumber},
      {"MACOS_MANUAL_DOWNLOAD_URL", bundle::kManualDownloadURL},
  }};
  return bundle;
}

std::string Bundle::appVersion() const { return textOr(infoDictionary, "CFBundleShortVersionString", "0.0.0"); }
std::string Bundle::buildNumber() const { return textOr(infoDictionary, "CFBundleVersion", "0"); }

std::optional<std::string> Bundle::identifier() const {
  auto id = textOr(infoDictionary, "CFBundleIdentifier", "");
  if (id.empty()) return std::nullopt;
  return id;
}

std::int64_t parseBuildNumber(const std::string& text) {
  if (text.empty()) return 0;
  std::string_view digits = text;
  bool negative = false;
  // Only one leading sign is taken off here, and from_chars on an unsigned type accepts no sign of
  // its own, so "+-5" gives 0.
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // Trailing text fails the end check: "12a" gives 0, not 12.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  constexpr auto maxPositive = static_cast<std::uint64_t>(INT64_MAX);
  if (!negative && magnitude > maxPositive) return 0;
  // The negative bound is one larger, so "-9223372036854775808" gives INT64_MIN. The negation is
  // done in unsigned arithmetic and then converted, which avoids signed overflow.
  if (negative && magnitude > maxPositive + 1) return 0;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::int64_t currentBuildNumber() { return parseBuildNumber(Bundle::main().buildNumber()); }

}  // namespace tamberlyne::core
