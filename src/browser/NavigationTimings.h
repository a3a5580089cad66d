#pragma once
#include <chrono>

namespace tamberlyne::browser {

// How long a tab waits on a load. Tests and the end-to-end suite shorten them.
struct NavigationTimings {
  // The loading flag is reset (the load goes on) when a navigation has not ended this long after it started.
  std::chrono::milliseconds loadingTimeout{30'000};
  // A navigation that has not committed this long after it started is stopped and fails as timed out.
  std::chrono::milliseconds requestTimeout{60'000};
  bool operator==(const NavigationTimings&) const = default;
};

}  // namespace tamberlyne::browser
