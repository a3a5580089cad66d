#pragma once
#include <string_view>

namespace tamberlyne::updates {

// What the launch-time update check asks for: belowMinimum and forceLatest block the program.
enum class UpdateDecision { none, belowMinimum, forceLatest, optionalUpdate };

std::string_view toString(UpdateDecision decision);

}  // namespace tamberlyne::updates
