#pragma once

namespace tamberlyne::core {

// How a browser window's tabs share website data and proxies: one session for the window, or one per tab.
enum class SessionIsolationMode { perWindow, perTab };

}  // namespace tamberlyne::core
