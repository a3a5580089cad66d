#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "proxy/VPNConfiguration.h"

namespace tamberlyne::proxy {

// Generated lists are capped: a larger or negative count is a configuration error and gives an empty list
// (with a warning) instead of exhausting memory.
inline constexpr std::int64_t kMaxGeneratedCount = 65'536;

std::vector<std::string> generateIPAddresses(const IPGenerationConfig& config);
// The base with `offset` added to its fourth number; the base unchanged when it does not read as four numbers
// or the sum would pass 255.
std::string offsetIPv4Address(const std::string& base, std::int64_t offset);
// Ports; a sequential pattern whose values would leave 0...65535 gives an empty list with a warning.
std::vector<std::uint16_t> generatePorts(const PortGenerationConfig& config);

}  // namespace tamberlyne::proxy
