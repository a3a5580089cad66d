#pragma once
#include <string_view>

namespace tamberlyne::browser {

// How a browser window's tabs share website data and proxies: one session for the window, or one per tab.
enum class SessionIsolationMode { perWindow, perTab };

// The case name, as crash reports and analytics carry it: "perWindow" or "perTab".
constexpr std::string_view toString(SessionIsolationMode mode) {
  return mode == SessionIsolationMode::perWindow ? "perWindow" : "perTab";
}

}  // namespace tamberlyne::browser
