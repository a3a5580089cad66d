#pragma once
#include <cstdint>
#include <string>

namespace tamberlyne::updates {

// The marketing version and build of the running program.
struct RunningVersion {
  std::string marketing;
  std::int64_t build = 0;

  bool operator==(const RunningVersion&) const = default;

  // From the bundle information: "0.0.0" and 0 when missing.
  static RunningVersion current();
};

}  // namespace tamberlyne::updates
