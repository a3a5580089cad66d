#pragma once
#include <string>
#include <string_view>

namespace tamberlyne::core {

// Lower-case hex SHA-256 of the text's bytes: 64 characters.
std::string sha256Hex(std::string_view text);

}  // namespace tamberlyne::core
