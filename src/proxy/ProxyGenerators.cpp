/*
 * Expands IP and port generation settings into concrete lists. Custom patterns are returned as
 * given. Sequential and static ones are bounded by kMaxGeneratedCount through countIsUsable and by
 * overflow-checked sums, and give an empty list with a warning when out of range. Generated IP
 * addresses differ only in their fourth number, set through offsetIPv4Address.
 */
#include "proxy/ProxyGenerators.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "core/Logger.h"

namespace tamberlyne::proxy {
namespace {

// A decimal integer with an optional leading sign that fits 64 bits; none otherwise.
std::optional<std::int64_t> readDecimal(std::string_view piece) {
  const bool hasSign = !piece.empty() && (piece.front() == '+' || piece.front() == '-');
  const auto digits = piece.substr(hasSign ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // std::from_chars accepts a leading minus but not a plus, so the plus is dropped after the
  // checks.
  if (piece.front() == '+') piece.remove_prefix(1);
  std::int64_t value = 0;
  // Catches values beyond 64 bits, such as twenty nines.
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

bool countIsUsable(std::int64_t count, const char* what) {
  if (count >= 0 && count <= kMaxGeneratedCount) return true;
  TB_LOG_WARNING(std::string("ProxyGenerators: ") + what + " count " + std::to_string(count) +
                 " is out of range (0..." + std::to_string(kMaxGeneratedCount) + "); nothing generated");
  return false;
}

}  // namespace

std::string offsetIPv4Address(const std::string& base, std::int64_t offset) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  while (start <= base.size()) {
    const auto dot = base.find('.', start);
    const auto end = dot == std::string::npos ? base.size() : dot;
    const std::string_view piece(base.data() + start, end - start);
    // Empty pieces, as in "10..0.1", and pieces that are not decimal are skipped, so only numbers
    // that read are counted.
    if (!piece.empty()) {
      if (auto number = readDecimal(piece)) numbers.push_back(*number);
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  std::int64_t last = 0;
  if (numbers.size() != 4 || __builtin_add_overflow(numbers[3], offset, &last) || last > 255) return base;
  return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) + "." +
         std::to_string(last);
}

std::vector<std::string> generateIPAddresses(const IPGenerationConfig& config) {
  // Custom lists are returned without the count check.
  if (const auto* custom = std::get_if<CustomIPPattern>(&config.ipPattern)) return custom->ips;
  const auto& sequential = std::get<SequentialIPPattern>(config.ipPattern);
  if (!countIsUsable(config.count, "IP address")) return {};
  std::vector<std::string> addresses;
  addresses.reserve(static_cast<std::size_t>(config.count));
  // Address k gets offset startIndex + k: startIndex 2 and count 3 give offsets 2, 3 and 4.
  for (std::int64_t k = 0; k < config.count; ++k) {
    std::int64_t offset = 0;
    // An offset past 64 bits cannot stay within 255: the base is kept, as for any sum above 255.
    if (__builtin_add_overflow(sequential.startIndex, k, &offset)) {
      addresses.push_back(sequential.baseIP);
    } else {
      addresses.push_back(offsetIPv4Address(sequential.baseIP, offset));
    }
  }
  return addresses;
}

std::vector<std::uint16_t> generatePorts(const PortGenerationConfig& config) {
  if (const auto* custom = std::get_if<CustomPortPattern>(&config.portPattern)) return custom->ports;
  if (!countIsUsable(config.count, "port")) return {};
  // Reached only after the count check, so a static pattern repeats its port at most
  // kMaxGeneratedCount times.
  if (const auto* fixed = std::get_if<StaticPortPattern>(&config.portPattern)) {
    return std::vector<std::uint16_t>(static_cast<std::size_t>(config.count), fixed->port);
  }
  const auto& sequential = std::get<SequentialPortPattern>(config.portPattern);
  if (config.count == 0) return {};
  // The first and last port must both lie in 0...65535 (the count is already bounded, so only startIndex can
  // overflow).
  std::int64_t first = 0;
  std::int64_t last = 0;
  // Example: basePort 8000, startIndex 2 and count 3 give first 8002 and last 8004. basePort
  // 65535, startIndex 0 and count 2 give last 65536, so nothing is generated.
  if (__builtin_add_overflow(static_cast<std::int64_t>(sequential.basePort), sequential.startIndex, &first) ||
      __builtin_add_overflow(first, config.count - 1, &last) || first < 0 || last > 65535) {
    TB_LOG_WARNING("ProxyGenerators: sequential ports leave 0...65535; nothing generated");
    return {};
  }
  std::vector<std::uint16_t> ports;
  ports.reserve(static_cast<std::size_t>(config.count));
  for (std::int64_t port = first; port <= last; ++port) ports.push_back(static_cast<std::uint16_t>(port));
  return ports;
}

}  // namespace tamberlyne::proxy
